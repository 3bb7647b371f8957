# Tessil Studio. `make run` builds and starts the application; `make test`
# builds and runs every test suite. `make deps` installs what both need.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Debian packages for building, testing and training.
APT_BUILD := build-essential cmake ninja-build g++ pkg-config file \
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libarchive-dev \
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev brotli \
  clang-14 libclang-rt-14-dev clang-format-14 librsvg2-bin
APT_RUNTIME := libgl1-mesa-dri libegl-mesa0
APT_TEST := xvfb xauth webkit2gtk-driver xdotool imagemagick chromium chromium-driver \
  clang-16 libclang-rt-16-dev black flake8
APT_PACKAGE := dpkg-dev
# Debian's own packages of the libraries that pip and setuptools vendor: their
# two versions are the training's real version pairs.
APT_LIBRARY_COPIES := python3-pip python3-setuptools python3-requests python3-urllib3 \
  python3-chardet python3-idna python3-certifi python3-colorama python3-distlib python3-distro \
  python3-msgpack python3-packaging python3-platformdirs python3-pygments python3-pyparsing \
  python3-resolvelib python3-rich python3-six python3-tenacity python3-tomli python3-webencodings \
  python3-cachecontrol python3-more-itertools python3-jaraco.text python3-jaraco.functools \
  python3-jaraco.context python3-ordered-set
APT_MODEL := python3-torch python3-numpy python3-matplotlib \
  $(APT_LIBRARY_COPIES) \
  libpython3.11-testsuite pypy3 python3-django python3-sympy python3-twisted

# Every build is configured from a preset of CMakePresets.json, which holds
# its cache variables (warnings are errors in all of them, as in CI), each in
# its own folder: $(BUILD) the default, $(BUILD)/asan, $(BUILD)/tsan, $(BUILD)/fuzz.
configure = cmake --preset $(1) -B $(2)

# Formats every language in place; check-format fails on what `format` would
# change and on Python lint.
format: deps
	tools/check_format.sh --write
check-format: deps
	tools/check_format.sh

.PHONY: format check-format deps build run test tsan asan fuzz-build fuzz-smoke fuzz sweep package model clean

# Installs the Debian and npm packages; does nothing when all are present.
# Tests and training need everything; building and running need less.
DEPS_APT = $(APT_BUILD) $(APT_RUNTIME) $(APT_TEST) $(APT_PACKAGE) $(APT_MODEL)
run package: DEPS_APT = $(APT_BUILD) $(APT_RUNTIME) $(APT_PACKAGE)
deps:
	@missing=$$(for p in $(DEPS_APT); do \
	  dpkg-query -W -f='$${db:Status-Status}' $$p 2>/dev/null | grep -qx installed || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
	@if [ -f ui/package-lock.json ]; then \
	  if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then npm --prefix ui ci --no-audit --no-fund; fi; \
	fi

# Everything into $(BUILD)/, programs into $(BUILD)/bin/.
# It holds tessil-studio-automation too (never installed), which lets
# WebKitWebDriver drive the real window in the end-to-end tests.
build: deps
	$(call configure,default,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)

# Builds, then starts the desktop program in this session's display.
run: build
	$(BUILD)/bin/tessil-studio

# The Debian package $(BUILD)/tessil-studio_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# The formatting and lint check first: it fails in seconds, the builds take minutes.
test: check-format build tsan asan fuzz-smoke
	ctest --preset default --test-dir $(BUILD) -j $(JOBS)
	npm --prefix ui test
	ui/e2e/run.sh $(BUILD)/bin/tessil-studio-automation

# Rebuilds resources/models/{E10.bin,vocabulary.json} from this machine's
# Python packages and the version-history corpus: corpus, pairs, vocabulary,
# training, export, parity and training/EVALUATION.md. Same seed and
# MODEL_THREADS give identical files; MODEL_WORKERS processes (default
# MODEL_THREADS) build the pairs, which are the same for any count. The corpus
# is CORPUS=DIR, else ../shared/corpus beside the checkout when it is there,
# else none.
MODEL_THREADS ?= 2
MODEL_WORKERS ?= $(MODEL_THREADS)
MODEL_CORPUS = $(or $(CORPUS),$(wildcard $(abspath $(CURDIR)/../shared/corpus)))
model: deps
	$(call configure,default,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS) --target tessil_training_tools
	/usr/bin/python3 training/pipeline.py --tools $(BUILD)/bin --work $(BUILD)/model --threads $(MODEL_THREADS) \
	  --workers $(MODEL_WORKERS) $(if $(MODEL_CORPUS),--corpus $(MODEL_CORPUS)) --install

# The analysis-lock concurrency suite under ThreadSanitizer, in its own small
# build: only that test target, no window, no benchmarks (the preset). It runs
# without address randomisation, which TSan's memory layout cannot take on
# some kernels.
TSAN_BUILD := $(BUILD)/tsan
tsan: deps
	$(call configure,tsan,$(TSAN_BUILD)) && \
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target app_concurrency_test && \
	setarch $$(uname -m) -R $(TSAN_BUILD)/tests/app_concurrency_test

# Every C++ suite once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# in its own build: no benchmarks, and the interface compressed quickly, since
# only the native code is under test.
ASAN_BUILD := $(BUILD)/asan
asan: deps
	$(call configure,asan,$(ASAN_BUILD)) && \
	cmake --build $(ASAN_BUILD) -j $(JOBS) && \
	ctest --preset asan --test-dir $(ASAN_BUILD) -j $(JOBS)

# The fuzz targets, built with clang 16 and libFuzzer: every engine and
# application target carries the fuzzer's coverage and the address and
# undefined-behaviour checks (the preset; libstdc++ 12 offers std::expected
# only for the concepts level that clang 16 has but does not announce, hence
# its macro).
FUZZ_BUILD := $(BUILD)/fuzz
fuzz-build: deps
	$(call configure,fuzz,$(FUZZ_BUILD)) && \
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target tessil_fuzzers

# Each fuzz target for a fixed number of executions from its seeds (CI); the
# build's other CTest cases belong to the other builds.
fuzz-smoke: fuzz-build
	ctest --preset fuzz --test-dir $(FUZZ_BUILD) -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (or, when given, FUZZ_RUNS executions),
# FUZZ_JOBS of them at a time; the corpus each grows is kept in
# $(FUZZ_BUILD)/runs/TARGET/corpus for the next run, and whatever breaks an
# invariant lands in .../findings.
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
FUZZ_JOBS ?= 1
FUZZ_LIMIT = $(if $(FUZZ_RUNS),--runs $(FUZZ_RUNS),--seconds $(FUZZ_SECONDS))
fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD)/runs
	ls $(FUZZ_BUILD)/bin/tessil_fuzz_*.seeds | sed 's/\.seeds$$//' | \
	  xargs -P $(FUZZ_JOBS) -I{} sh -c 'tools/run_fuzzer.sh $(FUZZ_LIMIT) \
	    --work $(FUZZ_BUILD)/runs/$$(basename {}) {} > $(FUZZ_BUILD)/runs/$$(basename {}).log 2>&1; \
	    status=$$?; echo "$$(basename {}): exit $$status, $$(grep -m1 DONE $(FUZZ_BUILD)/runs/$$(basename {}).log)"; \
	    exit $$status'

# Every single-byte change of the shipped E10.bin and vocabulary.json, each
# refused at start-up (make test tries every 127th change).
SWEEP_THREADS ?= 4
sweep: build
	$(BUILD)/tests/studio_corruption_sweep --threads $(SWEEP_THREADS)

clean:
	rm -rf $(BUILD)
