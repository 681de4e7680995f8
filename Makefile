# Pictorel: `make run` installs what is missing, builds and starts the program;
# `make test` installs, builds, generates the test media and runs every test.
# `make install` puts the program under PREFIX (DESTDIR honoured); `make package` builds a .deb.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI builds with warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)
PREFIX ?= /usr/local

.PHONY: all deps configure build run test install package check-install sanitize fuzz bench \
  screenshot clean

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

# The program, its desktop entry, icons, AppStream metadata and manual page, under PREFIX.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package for /usr, in $(BUILD): its dependencies come from the program's links and the
# GStreamer plugins it needs at run time.
package: build
	@cd $(BUILD) && cpack -G DEB

# Installs into a staging folder and checks what lands there, and the package, with the
# validators and lintian.
check-install: build
	@scripts/check-install $(BUILD)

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
