# Every target installs what is missing, then builds into build/.
BUILD      := build
ASAN_BUILD := build-asan
JOBS       := $(shell nproc 2>/dev/null || echo 2)
# Offscreen on a desk-sized screen, so that the window keeps its one fixed size.
OFFSCREEN  := offscreen:configfile=$(CURDIR)/tests/support/offscreen-1280x1024.json
# Windows: Qt (the version of Debian 12's qt6-base) cross-built once into a cache outside the
# clone, the programs into build-win/.
WIN_BUILD  := build-win
WIN_CACHE  := $(or $(VELUNKA_WIN_CACHE),/var/cache/velunka-win)
WIN_QT     := $(WIN_CACHE)/qt6-6.4.2-mingw64
# yaml-cpp (velunka-cli's test plans), cross-built from Debian's source into the same cache.
WIN_YAML   := $(WIN_CACHE)/yaml-cpp-0.7.0-mingw64
# ccache keeps what was compiled for the next run, also of a fresh clone: a CI run on a machine that
# ran before compiles little. Paths are hashed relative to the clone's parent, so that a clone in
# another folder beside it finds the same files.
CCACHE     := -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR ?= $(abspath $(CURDIR)/..)
export CCACHE_NOHASHDIR ?= 1

.PHONY: deps deps-package deps-check-package deps-bench build test test-asan demo run soak clean bench package check-package windows windows-qt test-windows

deps:
	@./scripts/install-deps

# The tools for making the Debian package, and for checking it, besides the ones for building.
deps-package:
	@./scripts/install-deps package

deps-check-package:
	@./scripts/install-deps check-package

# An X server's tools, a session bus, and XTest and Damage for the benchmarks' real click.
deps-bench:
	@./scripts/install-deps bench

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CCACHE)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The panel reads a reply once, a fixed 100 ms after each request; on a machine loaded far beyond
# its cores the simulated board's thread can miss that window. The tests that failed are run once
# more (ctest --rerun-failed), so only a failure that repeats fails the suite. Every such rerun is
# told: below ctest's own summaries, the run's last lines name each test that passed only on its
# second try, from the two runs' JUnit files. The status is ctest's, the second run's where there
# was one.
CTEST := { rm -f ctest-first.xml ctest-second.xml; \
	ctest --output-on-failure -j $(JOBS) --output-junit ctest-first.xml; status=$$?; \
	if [ $$status -ne 0 ] && [ -s Testing/Temporary/LastTestsFailed.log ]; then \
		ctest --output-on-failure -j $(JOBS) --rerun-failed --output-junit ctest-second.xml; status=$$?; fi; \
	$(CURDIR)/scripts/ctest-summary ctest-first.xml ctest-second.xml; exit $$status; }

test: build
	cd $(BUILD) && export QT_QPA_PLATFORM=offscreen && $(CTEST)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELUNKA_SANITIZE=ON -DVELUNKA_BUILD_TOOLS=OFF $(CCACHE)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && export QT_QPA_PLATFORM=offscreen && $(CTEST)

# 10,000 refreshes and 2,000 pulses through the real window (about half an hour).
soak: build
	QT_QPA_PLATFORM=$(OFFSCREEN) $(BUILD)/velunka-soak

# The panel on a simulated board; with no display, under Xvfb, leaving a screenshot behind.
demo: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
		$(BUILD)/velunka-demo; \
	else \
		xvfb-run -a -s "-screen 0 1280x800x24" $(BUILD)/velunka-demo --screenshot $(BUILD)/demo.png \
		&& echo "No display here: the panel ran under Xvfb; its screenshot is $(BUILD)/demo.png"; \
	fi

# The panel on serial port 3 (/dev/ttyS2).
run: build
	$(BUILD)/velunka

# Speed and memory figures, each beside its yardstick, on an Xvfb with a session bus that the
# bench starts itself; written to bench/RESULTS.md and into the README's table. The build is
# configured again, so that the real-click helper is built once its libraries are there.
bench: deps-bench $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/velunka-bench --results bench/RESULTS.md --readme README.md

# The Debian package: $(BUILD)/velunka_<version>_<arch>.deb, the only one there afterwards.
package: deps-package build
	rm -f $(BUILD)/velunka_*.deb
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/velunka_*.deb

# lintian, the desktop entry and metainfo, then install, run and purge in a clean Debian 12 root
# (made once by debootstrap and kept in /var/cache/velunka-check).
check-package: deps-check-package package
	./scripts/check-package $(BUILD)/velunka_*.deb

# velunka.exe (and velunka-cli.exe where it exists) and the logic tests for Windows, with the
# DLLs beside them, and $(WIN_BUILD)/velunka-<version>-win64.zip. The first run builds Qt
# (half an hour or more on two cores); later runs find it in $(WIN_CACHE).
# The native build lends its icon generator, which the cross build can't run of its own.
windows: build windows-qt
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CCACHE) \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DVELUNKA_WIN_QT=$(WIN_QT) -DVELUNKA_WIN_YAML_CPP=$(WIN_YAML) \
		-DVELUNKA_HOST_TOOLS=$(CURDIR)/$(BUILD)
	nice -n 10 cmake --build $(WIN_BUILD) -j $(JOBS)
	./scripts/package-windows $(WIN_BUILD) $(WIN_QT)

# Qt for Windows and yaml-cpp, cross-built once into the cache; .ci/run starts this first, at the
# lowest priority, beside the Linux stages.
windows-qt:
	nice -n 10 ./scripts/build-qt-windows $(WIN_QT)
	nice -n 10 ./scripts/build-yaml-cpp-windows $(WIN_YAML)

# The Windows programs under wine, in a fresh prefix, against the Linux build's simulated board.
test-windows: windows build
	./scripts/test-windows $(WIN_BUILD) $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD)
