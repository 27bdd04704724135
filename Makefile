# make run  : install what is missing, build the release programs, start the sandbox and the app.
# make test : install what is missing, build the sanitizer test build, run every test through CTest.
# make bench: build the release programs and run the benchmarks.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: run test bench setup build-release build-test clean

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

clean:
	rm -rf build
