# make run  : install what is missing, build the release programs, start the sandbox and the app.
# make test : install what is missing, build the sanitizer test build, run every test through CTest.
# make bench: build the release programs and run the benchmarks.
# make install [PREFIX=/usr/local]: build the programs for installing (build/package) and install them
#              with their resources, desktop entry and icons under PREFIX.
# make package: the same build as a Debian package (build/package/zarn-assistant_*.deb).
# make fuzz : build the libFuzzer programs (clang) and run each for FUZZ_SECONDS (default 600).
SHELL := /bin/bash
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 600
FUZZ_TARGETS := answer settings request script popup moderation wechat history catalogue identity markdown sealed \
  server-body server-moderation server-config upstream http-head

PREFIX ?= /usr/local

.PHONY: run test bench fuzz install package setup build-release build-test build-package clean

setup:
	@scripts/setup

build-release: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

build-test: setup
	@cmake --preset test >/dev/null
	@cmake --build --preset test -j $(JOBS)

run: build-release
	@scripts/run

test: build-test
	@ctest --preset test -j $(JOBS)

bench: build-release
	@scripts/bench

fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t && \
	  (cd build/fuzz && ASAN_OPTIONS=detect_leaks=0 ./fuzz/fuzz-$$t -max_total_time=$(FUZZ_SECONDS) \
	    -print_final_stats=1 corpus/$$t ../../fuzz/corpus/$$t) || exit 1; \
	done

build-package: setup
	@cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF \
	  -DZARN_BIN_DIR=$(CURDIR)/build/package/bin >/dev/null
	@cmake --build build/package -j $(JOBS)

install: build-package
	@cmake --install build/package --prefix "$(PREFIX)" --strip

package: build-package
	@cd build/package && cpack
	@ls build/package/zarn-assistant_*.deb

clean:
	rm -rf build
