# The browser build (emscripten) and its tests in headless Chromium. Kept
# apart from the desktop targets: `make test` needs none of this.
WEB_BUILD ?= build-web
WEB_PORT ?= 8640
WEB_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: web web-setup web-run test-web bench-web clean-web

web-setup:
	@$(SETUP_SH) web

$(WEB_BUILD)/CMakeCache.txt:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

web: web-setup $(WEB_BUILD)/CMakeCache.txt
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-run: web
	@echo "KORVIDA-Z in the browser: http://127.0.0.1:$(WEB_PORT)/korvidaz.html"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/site

# The page against the headless program's shots of the same clicks; a
# check that fails leaves both screens in $(WEB_BUILD)/test-failures.
test-web: web build
	rm -rf $(WEB_BUILD)/test-failures
	python3 web/browser_test.py --page $(WEB_BUILD)/site --program $(BUILD)/korvidaz \
	  --artifacts $(WEB_BUILD)/test-failures
	python3 web/page_close_test.py --page $(WEB_BUILD)/site

bench-web: web
	python3 web/browser_test.py --page $(WEB_BUILD)/site --bench

clean-web:
	rm -rf $(WEB_BUILD)
