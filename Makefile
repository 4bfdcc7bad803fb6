# make run   - install what is missing, build, start the application with the sample model
# make test  - install, build, run every test (format check, unit, GUI, sanitizer trees, fuzz smoke)
# make bench - build and run the benchmarks
# make install [PREFIX=/usr/local] [DESTDIR=...] - build and install
# make package - build the Debian package build/varnholt_<version>_amd64.deb
# make engine-check - load every corpus model's bundle with the gameplay3d engine itself (not part
#                     of make test: the engine takes 15-25 minutes to build once)
# make thumbnail-check - compare our pictures from each document's camera with the modeller's own

JOBS ?= $(shell nproc)
# Eight targets share the smoke run, four at a time: 80 s each keeps it near three minutes.
FUZZ_SECONDS ?= 80
FUZZ_PARALLEL ?= 4
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all deps build run test format-check unit-test asan-test tsan-test fuzz-build fuzz-smoke bench install package clean engine-check thumbnail-check

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build build -j$(JOBS)

run: build
	./build/bin/varnholt $(wildcard samples/robot.mqo)

# The test build treats warnings in the program's sources as errors; `make build` and `make run`
# only report them.
WERROR ?= OFF
unit-test: WERROR = ON
unit-test: build
	ctest --test-dir build --output-on-failure -j$(JOBS)

# Non-GUI tests again, built with AddressSanitizer and UBSan.
asan-test: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVARNHOLT_GUI=OFF -DVARNHOLT_SANITIZE=ON -DVARNHOLT_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir build-asan --output-on-failure -j$(JOBS)

# The tests whose work runs on other threads, built with ThreadSanitizer: those labelled `threads`
# where their folder's tests are declared (tests/*/CMakeLists.txt, THREADS): the parallel loop, the
# reader's pieces, a large file read in pieces, the window's jobs on the worker thread (and their
# bundles against the command line's), the command line's -j and render's model thread. Only the
# programs that hold them are built, to keep make test short.
TSAN_TARGETS = varnholt-cli io_tests mqo_tests cli_tests app_tests e2e_tests
tsan-test: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_TSAN=ON -DVARNHOLT_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build-tsan -j$(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --test-dir build-tsan --output-on-failure -j$(JOBS) -L '^threads$$'

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_FUZZ=ON -DVARNHOLT_TESTS=OFF -DVARNHOLT_WERROR=ON
	cmake --build build-fuzz -j$(JOBS)

# Each fuzz target runs for a bounded time with the shared corpus as seeds, FUZZ_PARALLEL at once.
fuzz-smoke: fuzz-build
	./scripts/fuzz-smoke.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# Every C++ file in the repository's clang-format style; names the files that are not.
format-check: deps
	./scripts/check-format.sh

test: format-check unit-test asan-test tsan-test fuzz-smoke

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVARNHOLT_BENCH=ON -DVARNHOLT_TESTS=OFF -DVARNHOLT_GUI=ON -DVARNHOLT_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j$(JOBS)
	./scripts/run-benchmarks.sh build-bench

# Converts every corpus model (and the sample robot) with each option set into build/engine-check/,
# runs the engine's own loader on every bundle, compares the engine's frame with the preview's
# engine view for a few models, and prints a table and a summary. Builds ../shared/engine first
# when its loader is not built yet (ENGINE_DIR=... elsewhere).
ENGINE_DIR ?= ../shared/engine
engine-check: build
	./scripts/engine_check.py build --engine $(ENGINE_DIR) -j 2

# Renders every corpus document that holds the modeller's own picture from the document's camera
# and prints how far the two agree; side-by-side pictures in build/thumbnail-check/.
thumbnail-check: build
	./scripts/thumbnail_check.py --cli build/bin/varnholt-cli --corpus ../shared/corpus --out build/thumbnail-check

install: build
	cmake --install build --prefix $(PREFIX)
	@# A package's triggers refresh these caches; for a plain install do it here (not into DESTDIR).
	@if [ -z "$(DESTDIR)" ]; then \
		command -v update-mime-database >/dev/null && update-mime-database $(PREFIX)/share/mime || true; \
		command -v update-desktop-database >/dev/null && update-desktop-database -q $(PREFIX)/share/applications || true; \
		command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t $(PREFIX)/share/icons/hicolor || true; \
	fi

package: build
	cd build && cpack -G DEB
	@ls build/varnholt_*.deb

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
