# Every target installs what is missing, then builds into build/.
BUILD      := build
ASAN_BUILD := build-asan
JOBS       := $(shell nproc 2>/dev/null || echo 2)
# Offscreen on a desk-sized screen, so that the window keeps its one fixed size.
OFFSCREEN  := offscreen:configfile=$(CURDIR)/tests/support/offscreen-1280x1024.json

.PHONY: deps deps-package deps-check-package deps-bench build test test-asan demo run soak clean bench package check-package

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
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELUNKA_SANITIZE=ON -DVELUNKA_BUILD_TOOLS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
