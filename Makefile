# Front door of the build. Every target installs what it needs first.
#   make run     build and start Pavo desktop (under Xvfb when there is no display)
#   make test    build everything and run every test suite
#   make build   build the Linux program only: build/linux/pavo-desktop
#   make build-windows   cross-build for Windows: build/windows/
#   make bench   run the benchmarks;  make fuzz  run each fuzzer briefly
#   make format  lay the C++ sources out as .clang-format says (make test checks it)
# Set PAVO_START_URL=http://127.0.0.1:8123/ to point the window elsewhere.

PAVO_START_URL ?= https://app.pavo.example/
JOBS ?= $(shell nproc)
PRESET ?= linux
BUILD_DIR := build/$(PRESET)
CMAKE_ARGS := -DPAVO_START_URL=$(PAVO_START_URL) $(if $(CI),-DPAVO_WARNINGS_AS_ERRORS=ON)

.PHONY: run test build configure deps test-deps build-windows bench fuzz clean page-deps format

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

configure:
	cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: deps configure
	cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@scripts/run-app build/linux/pavo-desktop

page-deps:
	@cd tests/pages && if [ -f package.json ]; then npm ci --no-audit --no-fund --silent; fi

FUZZ_SECONDS ?= 10

test: test-deps page-deps configure
	scripts/check-format
	cmake --build --preset $(PRESET) -j $(JOBS)
	$(MAKE) --no-print-directory build-windows
	scripts/with-display scripts/run-wine-tests build/windows
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)
	scripts/with-display ctest --preset $(PRESET) -j $(JOBS)

build-windows: test-deps
	cmake --preset linux $(CMAKE_ARGS) >/dev/null
	cmake --build build/linux --target pavo-embed-files pavo-brotli-dictionary -j $(JOBS)
	cmake --preset windows $(CMAKE_ARGS) -DPAVO_HOST_TOOLS_DIR=$(CURDIR)/build/linux/tools >/dev/null
	cmake --build --preset windows -j $(JOBS)

bench: build
	scripts/with-display build/linux/bench/pavo-bench
	scripts/with-display build/linux/bench/pavo-startup-bench

fuzz: test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz/fuzz $(or $(FUZZ_SECONDS),20)

format: test-deps
	scripts/check-format --fix

clean:
	rm -rf build
