// libFuzzer target over the workbook reader: the compound file and the
// BIFF8 records of an existing workbook, then an append, a save and a
// second read (see workbook_round_trip.h). Any crash, sanitizer report,
// leak, exception other than FormatError or changed sheet is a finding.
//
// Build (clang only; the normal g++ build leaves this out):
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//     -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_FUZZ=ON
//   ninja -C build-fuzz quorvel_workbook_fuzz quorvel_fuzz_corpus
// The corpus target writes seeds into build-fuzz/tests/fuzz/seeds: files
// the store writes, and, when soffice is installed, the same files and
// tests/store/xls/data/preserve.fods saved by LibreOffice.
//
// Run, on several cores, until coverage stops growing:
//   mkdir -p corpus && build-fuzz/tests/fuzz/quorvel_workbook_fuzz corpus \
//     build-fuzz/tests/fuzz/seeds tests/data/fuzz/regressions \
//     -max_len=65536 -rss_limit_mb=2048 -timeout=10 -max_total_time=900 \
//     -jobs=8 -workers=8 -artifact_prefix=findings/
// Keep every finding: copy the file into tests/data/fuzz/regressions/,
// where xls_fuzz_regressions (run in every build) reads it.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/fuzz/workbook_round_trip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libgsf warns about every damaged compound file; millions of warnings
  // would only slow the run down.
  g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_check::RoundTrip(std::span(data, size));
  return 0;
}
