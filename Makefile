# Set-up, build and test entry points. `make demo` and `make test` work on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build test test-release test-asan test-tsan demo fuzz bench format clean

all: build

deps:
	@scripts/install-deps.sh

# The benchmark programs are built with the rest (not run), so that a change of an interface they use shows at once.
build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEMU_BUILD_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

test: deps test-release test-asan test-tsan

test-release: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The sanitizer builds use clang: a second compiler's view of the code, and about half the build time of GCC's
# unoptimised code for the same sources.
SANITIZER_COMPILERS ?= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# AddressSanitizer and UndefinedBehaviorSanitizer over the whole suite.
test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPEMU_SANITIZE=address,undefined \
	  $(SANITIZER_COMPILERS) $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# ThreadSanitizer over the suites that start threads (the muxing library's ring of pipes alone and in a whole mux
# among them); only the programs that hold them are built, and each test runs several times, since a race shows
# only when the threads happen to meet.
TSAN_SUITES ?= ^(CallThread|Mutex|Logger|LogManager|PipeWriter|PipeRing|OutputFile|JoindlePipeRing)
TSAN_TARGETS ?= support_thread_tests log_exit_probe platform_thread_tests joindle_thread_tests
TSAN_REPEAT ?= 5
test-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPEMU_SANITIZE=thread $(SANITIZER_COMPILERS) \
	  $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir build-tsan --output-on-failure \
	  -j $(JOBS) -R '$(TSAN_SUITES)' --repeat until-fail:$(TSAN_REPEAT) --no-tests=ignore

demo: build
	@scripts/demo.sh

fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DPEMU_BUILD_FUZZ=ON -DPEMU_BUILD_TESTS=OFF -DPEMU_SANITIZE=address,undefined
	cmake --build build-fuzz -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMU_BUILD_BENCH=ON -DPEMU_BUILD_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done; true

# clang-format (settings in .clang-format) over every C and C++ source the repository tracks.
format: deps
	git ls-files -z -- '*.cpp' '*.h' '*.c' | xargs -0 -r clang-format -i

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
