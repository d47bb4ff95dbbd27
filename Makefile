# Linkwright: build, run and test. Every target installs the Debian packages it needs.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

RUNTIME_PKGS := qt6-base-dev qt6-qpa-plugins libqt6dbus6 fonts-dejavu-core fonts-dejavu-extra qt6-translations-l10n
BUILD_PKGS   := build-essential cmake ninja-build pkg-config libgl-dev libglib2.0-dev libexpat1-dev qtkeychain-qt6-dev \
                qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools $(RUNTIME_PKGS)
TEST_PKGS    := $(BUILD_PKGS) python3 groff-base dbus-daemon dbus-bin gvfs gnome-keyring libsecret-tools tinyproxy desktop-file-utils appstream \
                xvfb libx11-dev libxtst-dev libxfixes-dev dbus-x11 at-spi2-core python3-pyatspi \
                weston qt6-wayland adwaita-icon-theme
SHOT_PKGS    := $(BUILD_PKGS) xvfb imagemagick python3 chromium
# The browsers that import the bookmark file; unshare and mount give Chromium its own
# initial preferences.
BROWSER_PKGS := python3 chromium firefox-esr util-linux mount
# The package test checks the .deb with lintian, and opens a .URL file with xdg-open as
# GNOME (gio), KDE (kde-open5) and a bare machine (xdg-mime, mimetype) do.
PKGTEST_PKGS := lintian xdg-utils shared-mime-info desktop-file-utils libglib2.0-bin \
                libfile-mimeinfo-perl kde-cli-tools

.PHONY: all build build-info run test deps deps-test screenshot browser-import demo clean

all: build

deps:
	@tools/deps.sh $(BUILD_PKGS)

deps-test:
	@tools/deps.sh $(TEST_PKGS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Which tree and build type a build goes into (CMakeLists.txt makes RelWithDebInfo the
# default where none is given).
build-info: $(BUILD)/build.ninja
	@type=$$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' $(BUILD)/CMakeCache.txt); \
	echo "Building $(BUILD)/ ($${type:-RelWithDebInfo}): the program alone, then starting it"

# Only the program: the tests take far longer to build than it does.
run: deps build-info
	cmake --build $(BUILD) -j $(JOBS) --target linkwright
	$(BUILD)/app/linkwright

test: deps-test $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

screenshot: build
	@tools/deps.sh $(SHOT_PKGS)
	LANG=C.UTF-8 tools/screenshot.sh docs/screenshot.png $(BUILD)/app/linkwright
	LANG=C.UTF-8 FONT_POINTS=16 tools/screenshot.sh docs/screenshot-16pt.png $(BUILD)/app/linkwright
	LANG=de_DE.UTF-8 tools/screenshot.sh docs/screenshot-de.png $(BUILD)/app/linkwright
	LANG=C.UTF-8 tools/result_shot.sh docs/result-bookmarks.png $(BUILD)/app/linkwright

# Chromium and Firefox ESR import a bookmark file into fresh profiles; their favicon stores
# must hold the avatar of 95 % of the blog links.
browser-import: build
	@tools/deps.sh $(BROWSER_PKGS)
	tools/browser_import.py --program $(BUILD)/app/linkwright

demo: build
	@tools/deps.sh python3 dbus-bin dbus-daemon at-spi2-core
	tools/demo.sh $(BUILD)/app/linkwright

clean:
	rm -rf $(BUILD) $(PKG_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)

# Install and package. `make install` installs the $(BUILD) tree under PREFIX (DESTDIR
# works too); `make package` builds a Release .deb in $(PKG_BUILD); `make package-test`
# installs that .deb into this machine, starts it, and removes it again.
PREFIX    ?= /usr/local
PKG_BUILD ?= build-pkg
PKG_PKGS  := $(BUILD_PKGS) dpkg-dev file
SUDO      := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: install package package-test deps-package

install: build
	$(SUDO) env DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

deps-package:
	@tools/deps.sh $(PKG_PKGS)

# Configured every time, so the package is always a Release build without the tests.
package: deps-package
	cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	rm -f $(PKG_BUILD)/linkwright_*.deb
	cmake --build $(PKG_BUILD) -j $(JOBS) --target package

package-test: deps-test package $(BUILD)/build.ninja
	@tools/deps.sh $(PKGTEST_PKGS)
	cmake --build $(BUILD) -j $(JOBS) --target RibboltStub
	tools/package_test.sh $(PKG_BUILD) $(BUILD)/tests/app/RibboltStub

# Sanitizers and fuzzing. test-asan runs the whole suite under AddressSanitizer (leak checks
# on) and UndefinedBehaviorSanitizer; fuzz runs every libFuzzer target FUZZ_SECONDS long on a
# scratch corpus seeded from tests/fuzz/corpus, and fails when one of them crashes. Both
# configure after their packages are in, so a fresh machine gets clang before cmake needs it.
ASAN_BUILD    ?= build-asan
FUZZ_BUILD    ?= build-fuzz
FUZZ_SECONDS  ?= 60
FUZZ_TARGETS  := account password history ini userinfo linkset
FUZZ_PKGS     := $(BUILD_PKGS) clang libclang-rt-14-dev
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: test-asan fuzz fuzz-ci

test-asan: deps-test
	test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=Debug -DLINKWRIGHT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz:
	@tools/deps.sh $(FUZZ_PKGS)
	test -f $(FUZZ_BUILD)/build.ninja || cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DLINKWRIGHT_FUZZ=ON \
	    -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@failed=""; for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts; \
	    echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	    $(SANITIZER_ENV) $(FUZZ_BUILD)/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) \
	        -timeout=25 -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- \
	        $(FUZZ_BUILD)/corpus/$$t tests/fuzz/corpus/$$t 2>$(FUZZ_BUILD)/fuzz_$$t.log \
	        || { failed="$$failed $$t"; tail -n 60 $(FUZZ_BUILD)/fuzz_$$t.log; }; \
	    grep -E '^(Done|stat::number_of_executed_units)' $(FUZZ_BUILD)/fuzz_$$t.log || true; \
	done; \
	if [ -n "$$failed" ]; then \
	    echo "fuzz: crashes in:$$failed (inputs in $(FUZZ_BUILD)/artifacts)"; exit 1; fi; \
	echo "fuzz: $(words $(FUZZ_TARGETS)) targets ran $(FUZZ_SECONDS) s each without a crash"

fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=15

# Benchmarks: Release build in $(BENCH_BUILD), Google Benchmark's JSON in build/bench.json.
BENCH_BUILD ?= build-bench
.PHONY: bench
bench:
	@tools/deps.sh $(BUILD_PKGS) python3 libbenchmark-dev time xvfb libx11-dev libxtst-dev \
	    libxfixes-dev dbus-daemon gnuplot-nox
	BENCH_BUILD=$(BENCH_BUILD) JOBS=$(JOBS) bench/run.sh
