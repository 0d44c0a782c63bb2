# The README's two commands: `make run` and `make test`.
JOBS ?= $(shell nproc)
CMAKE_FLAGS = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: run test deps build-release build-test clean

deps:
	@scripts/install-deps

build/release/build.ninja:
	cmake -S . -B build/release $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINMAR_TESTS=OFF

build/test/build.ninja:
	cmake -S . -B build/test $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DBRINMAR_SANITIZE=ON

build-release: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)

build-test: deps build/test/build.ninja
	cmake --build build/test -j $(JOBS)

# Starts the program on its demo ship with a data folder inside the build tree.
run: build-release
	build/release/brinmar -demo -data build/run-data

test: build-test
	cd build/test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build
