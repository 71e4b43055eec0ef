# The two everyday commands: `make run` and `make test`.
BUILD    ?= build
GENERATOR ?= Ninja
CMAKE_ARGS ?=
# Builds on this machine are serialised so parallel work trees do not fight for the cores.
LOCK     := flock /tmp/orvandel-build.lock

.PHONY: all deps configure build run test bench cli clean sanitize

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G $(GENERATOR) $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	$(LOCK) cmake --build $(BUILD)

# The program on the demo database, in a home of its own under the build
# folder: the user's own configuration and data stay untouched.
run: build
	scripts/demo-db $(BUILD) >/dev/null
	ORVANDEL_HOME="$(abspath $(BUILD))/demo-home" $(BUILD)/app/orvandel

cli: build
	@echo $(BUILD)/cli/orvandel-cli

test: build
	cd $(BUILD) && $(LOCK) ctest --output-on-failure -j2 --timeout 600

bench: build
	$(LOCK) scripts/run-benchmarks $(BUILD)

# The core and store tests once more under AddressSanitizer and UBSan.
sanitize: deps
	cmake -S . -B build-asan -G $(GENERATOR) -DORVANDEL_SANITIZE=ON -DORVANDEL_BUILD_GUI=OFF -DORVANDEL_BUILD_BENCH=OFF
	$(LOCK) cmake --build build-asan
	cd build-asan && $(LOCK) ctest --output-on-failure -j2

clean:
	rm -rf $(BUILD) build-asan
