# Front door of the build. Every target installs what it needs first.
#   make run     build and start Pavo desktop on the local stand-in of the hosted
#                application, examples/hosted-app/ (under Xvfb when there is no display)
#   make test    build everything and run every test suite
#   make check   the inner loop: the Linux build and its unit suites, and the
#                end-to-end suites of one area with AREA=bridge|window|recovery|pages|package
#   make build   build the Linux program only: build/linux/pavo-desktop
#   make build-windows   cross-build for Windows: build/windows/
#   make package build the installers: build/dist/*.deb and *_x64-setup.exe
#   make bench   run the benchmarks (bench/README.md);  make profile  the invoke path under perf
#   make fuzz    run each fuzzer briefly
#   make tsan    run the core's unit suites under ThreadSanitizer
#   make format  lay the C++ sources out as .clang-format says (scripts/check-format checks it)
# Set PAVO_START_URL=http://127.0.0.1:8123/ to point the window elsewhere
# (`make run` then opens that URL instead of serving the stand-in).

PAVO_START_URL ?= https://app.pavo.example/
JOBS ?= $(shell nproc)
PRESET ?= linux
BUILD_DIR := build/$(PRESET)
CMAKE_ARGS := -DPAVO_START_URL=$(PAVO_START_URL) $(if $(CI),-DPAVO_WARNINGS_AS_ERRORS=ON)

.PHONY: run test check build configure deps test-deps build-windows package bench profile fuzz clean page-deps format tsan

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --test

configure:
	cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: deps configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# The stand-in is served unless a start URL was given on the command line or
# in the environment.
run: deps
	@JOBS=$(JOBS) scripts/run-app $(if $(filter file,$(origin PAVO_START_URL)),,--start-url $(PAVO_START_URL))

page-deps:
	@cd tests/pages && if [ -f package.json ]; then npm ci --no-audit --no-fund --silent; fi

FUZZ_SECONDS ?= 10

# Each stage reports its time ("stage NAME: N s"); docs/testing.md keeps the figures.
test: test-deps page-deps
	scripts/timed format scripts/check-format
	scripts/timed configure $(MAKE) --no-print-directory configure
	scripts/timed build-linux cmake --build --preset $(PRESET) -j $(JOBS)
	scripts/timed build-windows $(MAKE) --no-print-directory build-windows
	scripts/timed package $(MAKE) --no-print-directory package
	scripts/timed wine-suites scripts/with-display scripts/run-wine-tests build/windows
	scripts/timed fuzz $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)
	scripts/timed tsan $(MAKE) --no-print-directory tsan
	scripts/timed linux-suites scripts/with-display ctest --preset $(PRESET) -j $(JOBS)

# The inner loop while working; `make test` stays the full gate.
AREA ?=
check: test-deps page-deps configure
	cmake --build --preset $(PRESET) -j $(JOBS)
	scripts/with-display ctest --preset $(PRESET) -j $(JOBS) -L '^(unit$(if $(AREA),|$(AREA)))$$'

# Configuring the Windows tree fetches Microsoft's WebView2 SDK with
# `dotnet restore` when it is not in build/windows yet (docs/windows-build.md).
build-windows: test-deps
	cmake --preset linux $(CMAKE_ARGS) >/dev/null
	cmake --build build/linux --target pavo-embed-files pavo-brotli-dictionary -j $(JOBS)
	cmake --preset windows $(CMAKE_ARGS) -DPAVO_HOST_TOOLS_DIR=$(CURDIR)/build/linux/tools >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The installers of the release build; tests/package/ installs both for real.
package: build-windows
	cmake --build build/linux --target pavo-desktop pavo-product-facts -j $(JOBS)
	packaging/linux/build-deb --build-dir build/linux --out build/dist
	packaging/windows/build-installer --build-dir build/linux --windows-dir build/windows --out build/dist

# The Python benchmarks' copy of the program, and the port compiled into it.
# bench/README.md says what each benchmark measures.
INVOKE_BENCH := --program build/linux/bench/pavo-desktop-bench \
    --port $$(sed -n 's/^PAVO_INVOKE_BENCH_PORT:STRING=//p' build/linux/CMakeCache.txt)

bench: test-deps build
	scripts/with-display build/linux/bench/pavo-bench
	scripts/with-display build/linux/bench/pavo-startup-bench
	scripts/with-display python3 bench/invoke_vs_bare.py $(INVOKE_BENCH) \
	    --bare build/linux/bench/pavo-bare-scheme-view
	scripts/with-display python3 bench/invoke_parts.py $(INVOKE_BENCH)
	scripts/with-display python3 bench/startup_vs_chromium.py $(INVOKE_BENCH)

# Where the invoke path's time goes, sampled with perf.
profile: test-deps build
	scripts/with-display python3 bench/invoke_profile.py $(INVOKE_BENCH)
	scripts/with-display python3 bench/invoke_web_profile.py $(INVOKE_BENCH)

fuzz: test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz/fuzz $(or $(FUZZ_SECONDS),20)

# The core's threads (task runner, channel queues, emitters, the invoke
# load test) under ThreadSanitizer; any report fails the run.
TSAN_SUITES := support_tests context_tests bridge_tests commands_tests app_tests

tsan: test-deps
	cmake --preset linux-tsan $(CMAKE_ARGS) >/dev/null
	cmake --build --preset linux-tsan --target $(TSAN_SUITES) -j $(JOBS)
	for suite in $(TSAN_SUITES); do \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/linux-tsan/tests/$$suite --gtest_brief=1 || exit 1; \
	done

format: test-deps
	scripts/check-format --fix

clean:
	rm -rf build
