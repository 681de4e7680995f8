# Pictorel: `make run` installs what is missing, builds and starts the program;
# `make test` installs, builds, generates the test media and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI builds with warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all deps configure build run test sanitize fuzz bench screenshot clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTOREL_WERROR=$(WERROR)

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run: build
	@scripts/run-pictorel $(BUILD)

test: build
	@cmake --build $(BUILD) --target test-media
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer (leak checking on) and UndefinedBehaviorSanitizer,
# in its own build folder.
sanitize: deps
	@scripts/sanitize

# The parsers of the core and the disc image reader under libFuzzer, FUZZ_SECONDS each (default 20).
fuzz: deps
	@scripts/fuzz $(BUILD)

bench: build
	@scripts/run-benchmarks $(BUILD)

screenshot: build
	@scripts/screenshot $(BUILD)/pictorel docs/window.png

clean:
	rm -rf $(BUILD) build-asan build-fuzz
