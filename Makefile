# make run   set up, build and start the program
# make test  set up, build and run every test
# make package       build the Debian package (in build-package/)
# make package-test  build it and check what it holds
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

# The Debian package, built with Debian's own compiler and linker flags, all hardening on.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: setup
	@bash scripts/setup.sh package
	cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DQORVINTA_BUILD_TESTS=OFF -DQORVINTA_BUILD_BENCH=OFF -DQORVINTA_DEBIAN_DOCS=ON \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB
	@ls $(PACKAGE_DIR)/*.deb

package-test: package
	bash tests/package/package_test.sh $(PACKAGE_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(PACKAGE_DIR)
