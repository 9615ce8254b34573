# make run   set up, build and start the program
# make test  set up, build and run every test
# make package       build the Debian packages (in build-package/)
# make package-test  build them and check them as Debian does
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# ON: the compiler's warnings about the project's own code are errors (as in CI).
WERROR ?= OFF

SANITIZE_DIR ?= build-asan
SANITIZE_BUILD_TYPE ?= Debug
FUZZ_DIR ?= build-fuzz
FUZZ_BUILD_TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 10
PACKAGE_DIR ?= build-package

.PHONY: all setup configure build run test bench bench-compare sanitize fuzz package package-test \
  clean

all: build

setup:
	@bash scripts/setup.sh

# Each build folder is configured again when its settings change (configure.sh).
configure: setup
	@bash scripts/configure.sh $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DQORVINTA_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/qorvinta

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/qorvinta-bench

bench-compare: setup
	bash bench/compare.sh

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: setup
	@bash scripts/configure.sh $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(SANITIZE_BUILD_TYPE) \
	  -DQORVINTA_SANITIZE=ON -DQORVINTA_BUILD_BENCH=OFF -DQORVINTA_WERROR=$(WERROR)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS='suppressions="$(CURDIR)/tests/lsan.supp":print_suppressions=0' \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The fuzz targets (clang's libFuzzer), each for FUZZ_SECONDS seconds.
fuzz: setup
	@bash scripts/setup.sh fuzz
	@CXX=clang++ bash scripts/configure.sh $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=$(FUZZ_BUILD_TYPE) \
	  -DQORVINTA_FUZZ=ON -DQORVINTA_BUILD_GUI=OFF -DQORVINTA_BUILD_TESTS=OFF \
	  -DQORVINTA_BUILD_BENCH=OFF -DQORVINTA_WERROR=$(WERROR)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_DIR)

# The Debian packages (qorvinta, qorvinta-identify, libqorvinta1, libqorvinta-dev,
# python3-qorvinta), built by dpkg-buildpackage from debian/ in a copy of the tree.
package: setup
	@bash scripts/setup.sh package
	bash scripts/build_package.sh $(PACKAGE_DIR) $(JOBS)

# lintian, the autopkgtest suite against the installed packages, and install, upgrade and
# purge in a throwaway Debian root.
package-test: package
	@bash scripts/setup.sh package-test
	bash tests/package/package_test.sh $(PACKAGE_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(PACKAGE_DIR)
