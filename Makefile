# Everyday commands. Each one installs what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= $(HOME)/.local
CMAKE_FLAGS ?=

.PHONY: deps build test test-asan run fuzz bench install uninstall clean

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
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-bench

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what the last install put down, as listed in its manifest.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing to uninstall: $(BUILD)/install_manifest.txt is missing"; exit 1; }
	xargs -d '\n' rm -fv < $(BUILD)/install_manifest.txt
