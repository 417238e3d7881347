# The front door. The work is done by scripts/ and by CMake's presets.

PRESETS ?= win64 win32 native
FUZZ_SECONDS ?= 300

.PHONY: demo test soak fuzz bench lint format setup clean
.NOTPARALLEL:

# Builds and tests three ways: 64 and 32 bits under Wine, and natively under the sanitizers.
test: setup
	scripts/test $(PRESETS)

# Runs the endurance tests at their long length, which takes some minutes more.
soak: setup
	scripts/soak

# Builds the control, signs a text with a demo card, and has OpenSSL verify the signature.
demo:
	scripts/demo

# Runs each fuzzer and the XML template generator, or those named in FUZZERS ("templates" for the generator),
# for FUZZ_SECONDS. The native tests run each briefly.
fuzz: setup
	scripts/fuzz $(FUZZ_SECONDS) $(FUZZERS)

# Measures speed and memory against their limits.
bench: setup
	scripts/bench

# Checks the layout, the direction of includes and the scripts, and runs clang-tidy.
lint: setup
	scripts/lint

format:
	scripts/format

# Installs the packages and builds the dependencies, which are cached outside the tree.
setup:
	scripts/setup

clean:
	scripts/wine win32 --stop
	scripts/wine win64 --stop
	rm -rf build
