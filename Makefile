# Linkwright: build, run and test. Every target installs the Debian packages it needs.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

RUNTIME_PKGS := qt6-base-dev qt6-qpa-plugins libqt6dbus6 fonts-dejavu-core fonts-dejavu-extra
BUILD_PKGS   := build-essential cmake ninja-build pkg-config libgl-dev $(RUNTIME_PKGS)
TEST_PKGS    := $(BUILD_PKGS) python3 dbus-daemon dbus-bin tinyproxy
SHOT_PKGS    := $(BUILD_PKGS) xvfb xauth imagemagick

.PHONY: all build run test deps deps-test screenshot demo clean

all: build

deps:
	@tools/deps.sh $(BUILD_PKGS)

deps-test:
	@tools/deps.sh $(TEST_PKGS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/linkwright

test: deps-test $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

screenshot: build
	@tools/deps.sh $(SHOT_PKGS)
	tools/screenshot.sh docs/screenshot.png $(BUILD)/app/linkwright

demo: build
	@tools/deps.sh python3
	tools/demo.sh $(BUILD)/app/linkwright

clean:
	rm -rf $(BUILD)
