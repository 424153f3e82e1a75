# Two entry points: `make run` (set up, build, start the game) and `make test` (set up, build, run every test).
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# Seconds per fuzzer in `make test` and `make fuzz`: twenty fuzzers keep the fuzzing within four minutes.
FUZZ_SECONDS ?= 12

.PHONY: all deps configure build run test fuzz bench sanitize clean

all: build

deps:
	@tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/mirel; status=$$?; if [ $$status -eq 3 ]; then \
	  echo "No display found: running headless for 120 frames, screenshot in $(BUILD)/mirel-run.png"; \
	  $(BUILD)/mirel --headless --frames 120 --screenshot $(BUILD)/mirel-run.png; \
	else exit $$status; fi

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600
	@$(MAKE) --no-print-directory fuzz

# Short, bounded fuzzing runs of the readers of outside input (clang's libFuzzer).
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMIREL_FUZZ=ON > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target mirel_fuzzers
	@tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true

# Address and undefined-behaviour sanitizers, any error fatal.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIREL_SANITIZE=ON > /dev/null
	@cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) build-asan
