# Kartivo: `make run` starts the demo, `make test` runs every test, `make package` builds
# the Debian package (then `sudo apt install ./kartivo_*.deb`). Each installs what is
# missing first (Debian, apt-get).

JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
FUZZBUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: deps configure build run package test test-plain test-package test-asan fuzz bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-demo.sh $(BUILD)

# kartivo_VERSION_ARCH.deb, here; an older one is removed so that the glob names one file.
package: build
	rm -f kartivo_*.deb $(BUILD)/package/kartivo_*.deb
	cmake --build $(BUILD) --target package
	cp $(BUILD)/package/kartivo_*.deb .

test: deps test-plain test-package test-asan fuzz

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Installs the package, runs its programs, removes it.
test-package: package
	@bash scripts/test-package.sh $(BUILD)

# clang, whose UndefinedBehaviorSanitizer also checks float-to-integer conversions that
# overflow (a NaN or an out-of-range double cast to int); GCC's does not. A build folder
# configured with another compiler is made again.
ASAN_SANITIZE := -fsanitize=float-cast-overflow -fno-sanitize-recover=float-cast-overflow
test-asan: deps
	@if [ -f $(ASAN)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' $(ASAN)/CMakeCache.txt; then \
	  echo "$(ASAN): configured with another compiler; configuring it again with clang"; rm -rf $(ASAN); fi
	CC=clang CXX=clang++ cmake -S . -B $(ASAN) -G Ninja -DKARTIVO_SANITIZE=ON -DKARTIVO_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$(ASAN_SANITIZE)" $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DKARTIVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZBUILD) -j $(JOBS)
	@bash scripts/run-fuzzers.sh $(FUZZBUILD) $(FUZZ_SECONDS)

bench: build
	@for b in $$(find $(BUILD)/bench -type f -name 'bench_*' -perm -u+x | sort); do "$$b" || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZBUILD) kartivo_*.deb
