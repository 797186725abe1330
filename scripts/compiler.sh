# Sourced by the scripts (with $root set): the compiler that TARVEK_COMPILER names and the build
# folder of each build type for it.
#   gcc     GCC over libstdc++ (the default)
#   clang   Clang 19 over libstdc++
#   libc++  Clang 19 over libc++: every object of the libraries and programs is compiled (the
#           tests are not: the other builds compile and run them), nothing is linked or run
#   asan    Clang 19 with AddressSanitizer and UndefinedBehaviorSanitizer (TARVEK_SANITIZE), no
#           benchmarks
case "${TARVEK_COMPILER:-gcc}" in
  gcc) tarvek_cc=gcc tarvek_cxx=g++ tarvek_suffix="" tarvek_cmake_args=() ;;
  clang) tarvek_cc=clang-19 tarvek_cxx=clang++-19 tarvek_suffix="-clang" tarvek_cmake_args=() ;;
  libc++)
    tarvek_cc=clang-19 tarvek_cxx=clang++-19 tarvek_suffix="-libcxx"
    tarvek_cmake_args=(-DTARVEK_LIBCXX=ON -DTARVEK_BUILD_TESTS=OFF)
    ;;
  asan)
    tarvek_cc=clang-19 tarvek_cxx=clang++-19 tarvek_suffix="-asan"
    tarvek_cmake_args=(-DTARVEK_SANITIZE=ON -DTARVEK_BUILD_BENCH=OFF)
    ;;
  *)
    echo "TARVEK_COMPILER is gcc, clang, libc++ or asan, not '$TARVEK_COMPILER'" >&2
    exit 2
    ;;
esac
tarvek_compile_only() { [ "${TARVEK_COMPILER:-gcc}" = "libc++" ]; }
# tarvek_jobs VARIABLE KIND: the number of jobs the variable named sets, else one a core; fails
# (status 2) on one that is not a whole number of 1 or more. Each script calls it first of all.
tarvek_jobs() {
  local jobs="${!1:-$(nproc)}"
  if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "$1 is a number of $2 jobs, 1 or more, not '$jobs'" >&2
    return 2
  fi
  echo "$jobs"
}
# The number of build jobs (CMAKE_BUILD_PARALLEL_LEVEL) and of test jobs (CTEST_PARALLEL_LEVEL).
tarvek_build_jobs() { tarvek_jobs CMAKE_BUILD_PARALLEL_LEVEL build; }
tarvek_test_jobs() { tarvek_jobs CTEST_PARALLEL_LEVEL test; }
# The build folder of a build type: build/<type in lower case><suffix of the compiler>.
tarvek_build_dir() { echo "$root/build/$(echo "$1" | tr '[:upper:]' '[:lower:]')$tarvek_suffix"; }
# Configures a build folder once, with the compiler.
tarvek_configure() {
  local build_dir=$1 build_type=$2
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
      -DCMAKE_C_COMPILER="$tarvek_cc" -DCMAKE_CXX_COMPILER="$tarvek_cxx" "${tarvek_cmake_args[@]}"
  fi
}
