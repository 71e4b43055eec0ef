# The two everyday commands: `make run` and `make test`.
BUILD    ?= build
GENERATOR ?= Ninja
CMAKE_ARGS ?=
# Builds on this machine are serialised so parallel work trees do not fight for the cores.
LOCK     := flock /tmp/orvandel-build.lock

.PHONY: all deps configure build program run test bench cli clean sanitize format install package

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G $(GENERATOR) $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

# Everything but the benchmarks: the program, the command-line tool and the tests.
build: configure
	$(LOCK) cmake --build $(BUILD)

# Only what `make run` starts: no test and no benchmark is compiled for it.
program: configure
	$(LOCK) cmake --build $(BUILD) --target orvandel orvandel-cli

# The program on the demo database, in a home of its own under the build
# folder: the user's own configuration and data stay untouched.
run: program
	scripts/demo-db $(BUILD) >/dev/null
	@echo "Demo database: 100 US stocks 1962–2017, data as of 10 Nov 2017, in $(BUILD)/demo-home; delete that folder to start again"
	ORVANDEL_HOME="$(abspath $(BUILD))/demo-home" $(BUILD)/app/orvandel

# Installs the program, the command-line tool, the menu entry, icons, manual
# pages and shared data under PREFIX (DESTDIR is honoured for staging).
PREFIX ?= /usr/local
install: configure
	$(LOCK) cmake --build $(BUILD) --target orvandel orvandel-cli orvandel_install_files
	cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# A Debian package of the same files, installed under /usr (build/*.deb).
package: configure
	$(LOCK) cmake --build $(BUILD) --target orvandel orvandel-cli orvandel_install_files
	cd $(BUILD) && cpack -G DEB

cli: configure
	$(LOCK) cmake --build $(BUILD) --target orvandel-cli
	@echo $(BUILD)/cli/orvandel-cli

test: build
	cd $(BUILD) && $(LOCK) ctest --output-on-failure -j2 --timeout 600

bench: configure
	$(LOCK) scripts/run-benchmarks $(BUILD)

# The core and store tests once more under AddressSanitizer and UBSan.
sanitize: deps
	cmake -S . -B build-asan -G $(GENERATOR) -DORVANDEL_SANITIZE=ON -DORVANDEL_BUILD_GUI=OFF -DORVANDEL_BUILD_BENCH=OFF
	$(LOCK) cmake --build build-asan
	cd build-asan && $(LOCK) ctest --output-on-failure -j2

# Applies .clang-format to every C++ source (make test checks it).
format: deps
	scripts/format

clean:
	rm -rf $(BUILD) build-asan
