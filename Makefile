# The everyday entry points. Each one installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@scripts/setup.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: setup $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/korvidaz $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/korvidaz_bench
	scripts/bench-idle.sh $(BUILD)/korvidaz

clean:
	rm -rf $(BUILD)

# Install, uninstall and the Debian package (cmake/install.cmake). PREFIX
# is /usr/local or, for one user without root, PREFIX=$$HOME/.local;
# `make uninstall` removes what the installs from this build folder put there.
PREFIX ?= /usr/local
.PHONY: install uninstall deb test-deb

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	cmake --build $(BUILD) --target uninstall

deb: build
	cd $(BUILD) && cpack -G DEB

# Slow: lintian, then install, run and remove the package in a throwaway
# Debian root made with debootstrap.
test-deb: deb
	@scripts/setup.sh deb
	tests/deb-test.sh $(BUILD) .

# The browser build: make web, web-run, test-web, bench-web.
include web/web.mk
