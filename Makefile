# Front door:
#   make play    builds only the game (g++ and CMake, no test framework) in
#                build-play/ and starts it here; ARGS="/O /F" passes switches
#   make test    builds everything in build/ and runs every test
#   make check   what CI runs: the tests, a Release build with warnings as
#                errors, the sanitizer build's tests and the fuzzers
BUILD ?= build
PLAY_BUILD ?= build-play
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test check build clean

play:
	cmake -S . -B $(PLAY_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(PLAY_BUILD) -j $(JOBS) --target kel
	$(PLAY_BUILD)/kel $(ARGS)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

check:
	.ci/run

clean:
	rm -rf $(BUILD) $(PLAY_BUILD)
