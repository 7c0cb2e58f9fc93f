# The everyday entry points. Each one installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# SETUP=no leaves out the package installation (scripts/setup.sh) on a
# machine that has what it needs, or where apt may not be used.
SETUP ?= yes
SETUP_SH = $(if $(filter no,$(SETUP)),true,scripts/setup.sh)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@$(SETUP_SH)

# A build folder remembers the CMake flags it was configured with, in
# DIR/cmake-flags. Other flags configure it afresh, from an empty cache, so a
# flag left out is gone too; the stamp is written only once CMake has
# succeeded. $(call configured_build,DIR,FLAGS) makes DIR/cmake-flags' rule.
define configured_build
ifneq ($(strip $(2)),$$(strip $$(file <$(1)/cmake-flags)))
.PHONY: $(1)/cmake-flags
endif
$(1)/cmake-flags:
	$$(shell mkdir -p $(1))$$(file >$$@.new,$(strip $(2)))
	rm -f $$@ $(1)/CMakeCache.txt
	cmake -S . -B $(1) $(2)
	mv $$@.new $$@
endef
$(eval $(call configured_build,$(BUILD),$(CMAKE_FLAGS)))

configure: setup $(BUILD)/cmake-flags

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/korvidaz $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	scripts/with-display.sh $(BUILD)/korvidaz_bench
	scripts/bench-idle.sh $(BUILD)/korvidaz
	@if [ -d $(BUILD)/python/korvidaz ]; then bench/bench_python.py $(BUILD); fi
	scripts/bench-memory.sh $(BUILD)/korvidaz
	scripts/with-display.sh /usr/bin/python3 tests/system/modbus_live.py bench $(BUILD)/korvidaz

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

# The package is built in a folder of its own with the distribution's flags
# (dpkg-buildflags with all hardening: fortify, the stack protector, relro
# and BIND_NOW; PIE is the compiler's default), which the sanitizer builds
# could not share. The build type None adds nothing to them.
DEB_BUILD ?= build-deb
DEB_BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: setup
	@$(SETUP_SH) deb
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_BUILDFLAGS) CPPFLAGS) $$($(DEB_BUILDFLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_BUILDFLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_BUILDFLAGS) LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

# Slow: lintian and the hardening of the packaged program, then install, run
# and remove the package in a throwaway Debian root made with debootstrap.
test-deb: deb
	tests/system/deb-test.sh $(DEB_BUILD) .

# Slow, root, needs the Debian mirror: the README's two commands in a fresh
# minimal Debian root that holds only a clone of the committed tip. Not part
# of `make test`.
.PHONY: test-fresh
test-fresh:
	@scripts/setup.sh deb
	JOBS=$(JOBS) tests/system/fresh-root-test.sh . $(DEB_BUILD)
# ---- fuzzing and sanitizers, each in a build of its own ----
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(patsubst fuzz/fuzz_%.cpp,%,$(wildcard fuzz/fuzz_*.cpp))
ASAN_BUILD ?= build-asan

.PHONY: fuzz test-asan

# Runs every libFuzzer target for FUZZ_SECONDS, starting from the seeds in
# fuzz/<name>/corpus; what it finds worth keeping stays in $(FUZZ_BUILD).
fuzz:
	@$(SETUP_SH) fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORVIDAZ_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target korvidaz_fuzzers
	@out=$(abspath $(FUZZ_BUILD)); for t in $(FUZZ_TARGETS); do \
	  mkdir -p $$out/corpus/$$t $$out/crashes/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  $$out/fuzz_$$t $$out/corpus/$$t $(CURDIR)/fuzz/$$t/corpus -dict=$(CURDIR)/fuzz/$$t.dict \
	    -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$$out/crashes/$$t/ || exit 1; \
	done

# The whole test suite and a long headless run under ASan, UBSan and LSan.
# Leaks of SDL, D-Bus, Mesa and fontconfig are suppressed (tests/support/lsan.supp),
# none of ours.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
$(eval $(call configured_build,$(ASAN_BUILD),-DKORVIDAZ_SANITIZE=ON $(CMAKE_FLAGS)))
test-asan: setup $(ASAN_BUILD)/cmake-flags
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) scripts/long-run.py $(ASAN_BUILD)/korvidaz

# The browser build: make web, web-run, test-web, bench-web.
include web/web.mk
