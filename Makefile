# Entry points: make run, make test (also: build, bench, check, install, package).
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: deps build run test test-core test-asan test-web test-e2e test-window test-package bench check format install package clean

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)/zembra

test: build
	@scripts/test.sh

# The suites one at a time (each expects `make build` to have run).
test-core:
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEMBRA_SANITIZE=ON -DZEMBRA_BUILD_WEB=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test-web:
	cd web && npm run --silent typecheck && ZEMBRA_BUILD=$(abspath $(BUILD)) npx vitest run

test-e2e:
	cd web && ZEMBRA_BUILD=$(abspath $(BUILD)) node tests/e2e/run.mjs

test-window:
	ZEMBRA_BUILD=$(abspath $(BUILD)) node web/tests/window/run.mjs

test-package:
	BUILD=$(BUILD) scripts/test-package.sh

bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	@scripts/bench.sh $(BUILD)

check: deps
	cd web && npx tsc --noEmit -p . && npx biome check src tests scripts && node scripts/check-layers.mjs
	@git ls-files 'core/*.cpp' 'core/*.h' 'bench/*.cpp' 'bench/*.h' | xargs clang-format --dry-run --Werror

format: deps
	cd web && npx biome format --write src tests scripts
	@git ls-files 'core/*.cpp' 'core/*.h' 'bench/*.cpp' 'bench/*.h' | xargs clang-format -i

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) web/dist web/dist-script
