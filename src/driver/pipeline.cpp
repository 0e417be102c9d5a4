#include "driver/pipeline.h"

#include "assemble/insn_table.h"
#include "driver/files.h"
#include "driver/passes.h"
#include "output/header.h"
#include "source/includes.h"

namespace {

constexpr int EXIT_FAILED = 255;

// Copies the source into the work file; false after saying why not, with no
// file left behind.
bool make_work_file(AsmState& s) {
  CopyReport report;
  if (copy_file(s.source_path, s.work_path, &report) == ST_FAIL) {
    if (report.write_failed) {
      s.console.write("\nWrite Error!");
      delete_file(s.work_path);
    } else {
      s.console.write("\nFile not found/readable!");
    }
    return false;
  }
  if (report.saw_nul) {
    s.console.print("\nFile >%s< contains a NUL byte!", s.source_path.c_str());
    delete_file(s.work_path);
    return false;
  }
  return true;
}

}  // namespace

int run_quillon(AsmState& s, int argc, const char* const* argv) {
  s.console.write("\nquillon MIPS r4xxx Assembler v.991 by Tolvan/BRACKWATER");
  if (argc != 2 && argc != 3) {
    s.console.write("\nSyntax: quillon (source.asm) [(dest.xxx)]");
    s.console.write("\nIf no target file is specified it will be named >rom.v64<\n");
    return EXIT_FAILED;
  }
  s.image_path = argc == 3 ? argv[2] : "rom.v64";
  s.body_path = "~1.tmp";
  s.work_path = "~0.tmp";
  s.source_path = argv[1];
  s.console.print("\n\nAssembling File: %s", s.source_path.c_str());
  s.console.print("\nImage File:      %s", s.image_path.c_str());

  if (!make_work_file(s)) return EXIT_FAILED;
  build_insn_table();
  s.header_requested = 0;

  s.console.write("\nPass1 ");
  if (expand_includes(s) == ST_FAIL) {
    s.console.write("\n");
    return EXIT_FAILED;
  }
  s.console.write("ok!\nPass2 ");
  if (load_and_run_pass2(s) == ST_FAIL) {
    s.console.write("\n");
    delete_file(s.work_path);
    return EXIT_FAILED;
  }
  s.console.write("ok!\nPass3 ");
  if (load_and_run_pass3(s) == ST_FAIL) {
    s.console.write("\n");
    delete_file(s.work_path);
    return EXIT_FAILED;
  }
  s.console.write("ok!");
  delete_file(s.work_path);
  if (finish_image(s) == ST_FAIL) {
    s.console.write("\nBuild Aborted!\n");
    delete_file(s.work_path);
    delete_file(s.body_path);
    return EXIT_FAILED;
  }
  return 0;
}
