# Everyday commands. Each one installs what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= $(HOME)/.local
CMAKE_FLAGS ?=

.PHONY: deps build test test-asan run fuzz bench install uninstall clean package windows windows-zip

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Every test, then every test again under AddressSanitizer and UBSan.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WERROR=ON -DTARNWICK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

run: build
	./$(BUILD)/src/window/tarnwick

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD) build-fuzz build-bench

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, from a Release build of its own with Debian's hardening
# flags; it ends up in $(PACKAGE_BUILD)/tarnwick_<version>_<arch>.deb.
PACKAGE_BUILD ?= build-package
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

package: deps
	CXXFLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" LDFLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
		cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=ON -DTARNWICK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The core, tarnwick-cli.exe, tarnwick.exe and their tests cross-built for
# 64-bit Windows with MinGW-w64, the tests run under Wine, the window's start
# checked under Wine, and the portable zip. Qt for Windows is built from
# Debian's source the first time and kept in ~/.cache/tarnwick.
WINDOWS_BUILD ?= build-windows

windows:
	bash scripts/install-deps.sh --windows
	bash scripts/build-windows.sh $(WINDOWS_BUILD) $(JOBS)

# The zip again from the last make windows.
windows-zip:
	bash scripts/windows-zip.sh $(WINDOWS_BUILD) "$$(bash scripts/build-qt-windows.sh $(JOBS) | tail -n 1)"

# Removes what the last install put down, as listed in its manifest.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing to uninstall: $(BUILD)/install_manifest.txt is missing"; exit 1; }
	xargs -d '\n' rm -fv < $(BUILD)/install_manifest.txt

# Fuzzing: each fuzzer for FUZZ_SECONDS on a copy of the seed corpus (new
# inputs stay in build-fuzz/corpus; the command line starts from the image
# corpus); fuzz-ci runs a short round and then every kept regression input
# once. The fuzzers that read images take inputs past the 65,536 bytes of a
# whole image, so full images and longer files are tried.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CI_SECONDS ?= 20
FUZZERS := image settings cli
FUZZ_MAX_LEN_IMAGE ?= 131072
FUZZ_MAX_LEN_SETTINGS ?= 4096

fuzz:
	bash scripts/install-deps.sh --fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_WINDOW=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZERS))
	set -e; for f in $(FUZZERS); do \
		case $$f in cli) seed=image ;; *) seed=$$f ;; esac; \
		mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/crashes/$$f; \
		cp -n fuzz/corpus/$$seed/* $(FUZZ_BUILD)/corpus/$$f/; \
		case $$f in settings) max_len=$(FUZZ_MAX_LEN_SETTINGS) ;; *) max_len=$(FUZZ_MAX_LEN_IMAGE) ;; esac; \
		$(FUZZ_BUILD)/fuzz/$${f}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -max_len=$$max_len \
			-artifact_prefix=$(FUZZ_BUILD)/crashes/$$f/ $(FUZZ_BUILD)/corpus/$$f; \
	done

fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_CI_SECONDS)
	set -e; for f in $(FUZZERS); do \
		inputs=$$(find fuzz/regressions/$$f -type f ! -name '.*' 2>/dev/null || true); \
		if [ -n "$$inputs" ]; then $(FUZZ_BUILD)/fuzz/$${f}_fuzz $$inputs; fi; \
	done

# Benchmarks: the core in one process against its floors (core_bench), then
# the command line and the window as whole processes against small floor
# programs, taking turns run by run (bench/processes.sh), ending with the
# goals table and the scale table. BENCH_ARGS go to core_bench; BENCH_ROUNDS
# is the number of rounds of each figure, BENCH_MAX_RUNS the most runs of
# floor and subject a round of a figure with a goal takes to narrow its middle
# half, BENCH_SCALE_ROUNDS the rounds (of one run each) of the scale table's rows.
BENCH_BUILD ?= build-bench
BENCH_ARGS ?= --benchmark_repetitions=9
BENCH_ROUNDS ?= 21
BENCH_MAX_RUNS ?= 10
BENCH_SCALE_ROUNDS ?= 11
BENCH_TARGETS = core_bench bench_time save_floor min_reader evict label_window tarnwick tarnwick-cli

bench:
	bash scripts/install-deps.sh --bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=ON -DTARNWICK_BENCH=ON -DTARNWICK_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target $(BENCH_TARGETS)
	$(BENCH_BUILD)/bench/core_bench $(BENCH_ARGS)
	bash bench/processes.sh $(BENCH_BUILD) $(BENCH_ROUNDS) $(BENCH_MAX_RUNS) $(BENCH_SCALE_ROUNDS)
