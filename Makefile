# The two commands users need: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
SANITIZE ?= 0
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo

DEB_PACKAGES := cmake make g++ pkg-config qt6-base-dev qt6-svg-dev libgtest-dev libgmock-dev \
                libbenchmark-dev fonts-wqy-microhei fonts-dejavu-core qt6-wayland \
                xvfb xdotool trayer imagemagick weston dbus-daemon polkitd bash-completion \
                desktop-file-utils appstream dpkg-dev file man-db

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" = 0 ]; then \
	        echo "Installing:$$missing"; \
	        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	    else \
	        echo "Korvax needs these Debian packages. Run:"; \
	        echo "  sudo apt-get install -y$$missing"; \
	        exit 1; \
	    fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    $(if $(filter 1,$(SANITIZE)),-DKORVAX_SANITIZE=ON -DKORVAX_BENCH=OFF,) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The simulated card unless told otherwise (KORVAX_SIM_SCENARIO=clock, rig, ...; see README).
# Builds only what running needs (target korvax_run: the program, its drivers, the skin, the BIOS
# tool, korvax-simctl), quietly: the build's output goes to a log shown only when the build fails.
# Without any display it says so in one line before building anything.
RUN_LOG = $(BUILD_DIR)/make-run.log
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifeq ($(strip $(DISPLAY)$(WAYLAND_DISPLAY)$(QT_QPA_PLATFORM)),)
$(error korvax: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session or under xvfb-run)
endif
endif
run: configure
	@if [ ! -x $(BUILD_DIR)/bin/korvax ]; then echo "Building Korvax (the first build takes a few minutes; log: $(RUN_LOG))"; fi
	@cmake --build $(BUILD_DIR) --target korvax_run -j $(JOBS) >$(RUN_LOG) 2>&1 || \
	    { tail -n 40 $(RUN_LOG); echo "The build failed; the whole log: $(RUN_LOG)"; exit 1; }
	@KORVAX_SIM_SCENARIO=$${KORVAX_SIM_SCENARIO:-offset} $(BUILD_DIR)/bin/korvax

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bin/bench/*; do echo "== $$(basename $$b)"; $$b || exit 1; done

clean:
	@rm -rf $(BUILD_DIR)
