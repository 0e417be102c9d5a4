// quillon --syntax gnu against GNU as, ld (the fixed section script) and
// objcopy: the same bytes for each source, and GNU's form of every
// diagnostic.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e/gnu_build.h"
#include "e2e/harness.h"
#include "support/file_size_limit.h"

namespace {

using namespace e2e;

struct Program {
  std::string name;
  std::string source;
  std::string origin = "0x80000400";
  std::vector<std::pair<std::string, std::string>> files = {};  // more inputs
};

class GnuSame : public ::testing::TestWithParam<Program> {};

TEST_P(GnuSame, ImageIsGnus) {
  if (!gnu_tools_present(true)) GTEST_SKIP() << "no GNU binutils for MIPS";
  const Program& p = GetParam();
  TempDir dir;
  dir.write("gnu.s", p.source);
  for (const auto& [name, bytes] : p.files) dir.write(name, bytes);
  const std::string expected = gnu_image(dir, GNU_AS + " -o prog.o gnu.s 2>/dev/null", p.origin);
  expect_quillon_image(dir, {"--syntax", "gnu", "--origin", p.origin, "gnu.s", "q.bin"}, expected);
}

const Program PROGRAMS[] = {
    {"every_operand_form",
     "\t.set noreorder\nstart:\taddiu $t0,$t1,-5\n\tlw $t0,($sp)\n\tlw $t0,%lo(d)($t1)\n"
     "\tlui $t0,%hi(d)\n\tbeq $t0,$0,1f\n\tnop\n1:\tj start\n\tnop\n\tmfc0 $t0,$12\n\teret\n"
     "\tbreak 3\n\tbreak 1,2\n\tsyscall 99\n\tdsll $t0,$t1,40\n\tc1 0x38\n\tsdc1 $f2,8($sp)\n"
     "\tjalr $t9\n\tjalr $t0,$t9\n\tb 1b\n\tmove $t0,$t1\n\taddu $t0,$t1\n\tneg $t2\n"
     "\tdiv $0,$t0,$t1\n\tteq $3,$2,5\n\tcache 31,4($t0)\n\tlw $t0,40($0)\n\tlh $t1,1000\n"
     "\tcfc1 $t0,$31\n\tadd.s $f0,$f1,$f2\n\tll $t0,0($t1)\n\tscd $t0,8($t1)\n\tsync\n"
     "\ttgeiu $t0,5\n\tori $t0,$t0,0xffff\n\taddiu $t0,$t0,40000\n"
     "\t.data\nd:\t.word 1,2,start,d-d\n"},
    {"mnemonic_spellings_in_any_case",
     "\t.set noreorder\n\tADDU $t0,$t1,$t2\n\taddu $t0,$t1,$t2\n\tAddU $t0,$t1,$t2\n\tC0 0x10\n\tc2 5\n"
     "\tDSLL $t0,$t1,40\n\tDsRa $t0,$t1,33\n\tdsrl $t0,$t1,3\n\tBREAK 1,2\n\tBreak\nl:\tJ l\n\tNOP\n"
     "\tJAL l\n\tnop\n\tSYSCALL 7\n\tCVT.S.D $f0,$f2\n\tLI $t0,0x12345\n\tLW $t0,8($sp)\n\tAddiu $t0,$t1,5\n"
     "\taddiu $t0,$t1,5\n"},
    {"empty_strings_first_in_sections",
     "\t.ascii \"\"\n\t.data\n\t.asciz \"\"\n\t.ascii \"\"\n\t.byte 1\n\t.section x,\"a\"\n\t.ascii \"\"\n"},
    {"data_and_alignment",
     "\t.data\n\t.byte 1\nL1:\t.half 2\n\t.byte 3\nL2:\t.word L1,L2\n\t.byte 4\n\t.dword -1\n"
     "\t.ascii \"ab\"\n\t.asciz \"c\"\n\t.string \"de\",\"f\"\n\t.space 3,7\n\t.skip 2\n"
     "\t.fill 2,8,-1\n\t.fill 3,2,0x1234\n\t.align 3,0xee\n\t.byte 9\n\t.balign 4,0x55\n"
     "\t.org 80,0x11\n\t.float 1.5\n\t.double -2.25\n\t.quad 0x123456789\n\t.short -1\n"
     "\t.int 7\n\t.long 8\n\t.hword 9\n"},
    {"sections_in_script_order",
     "\t.section mm,\"a\"\n\t.byte 1\n\t.section .b,\"aw\"\n\t.byte 2\n\t.section .aa,\"a\"\n"
     "\t.byte 3\n\t.section .zz,\"aw\"\n\t.align 3\n\t.byte 4\n\t.section .rodata.x,\"a\"\n"
     "\t.byte 5\n\t.rdata\n\t.byte 6\n\t.section .data.q,\"aw\"\n\t.word 7\n\t.data\n\t.byte 8\n"
     "\t.section .text.z,\"ax\"\n\tnop\n\t.section .note,\"\"\n\t.byte 9\n\t.section .foo\n"
     "\t.byte 10\n\t.bss\n\t.space 8\n\t.section .bss.x,\"aw\",@nobits\n\t.space 4\n"
     "\t.text\n\t.set noreorder\n\tla_at: j la_at\n\tnop\n"},
    {"odd_origin_and_unaligned_code",
     "\t.byte 1\n\taddiu $t0,$t0,1\n\t.section x,\"ax\"\n\t.byte 2\n\tnop\n", "0x80001004"},
    {"align_under_reorder_ends_in_a_16_bit_nop",
     "\t.byte 1,2\n\t.align 2\n\t.byte 3\n\t.align 3\n\t.byte 1,2,3,4,5\n\t.align 3\n"
     "\t.byte 1\n\t.word 5\n\t.byte 1,2,3\n\t.half 6\n\t.byte 7\n\t.data\n\t.byte 1,2\n"
     "\t.align 2\n\t.text\n\t.set noreorder\n\t.byte 4,5\n\t.align 2\n\t.byte 1\n\t.word 2\n"},
    {"symbols_and_locals",
     "\t.set noreorder\nk = 5\n\t.set j, k*2\n\t.equ m, j+1\n\t.equiv n, 3\n"
     "\t.globl f\n\t.ent f\n\t.type f,@function\nf:\t.frame $sp,0,$ra\n\t.mask 0,0\n\t.fmask 0,0\n"
     "1:\tbne $t0,$0,1f\n\tnop\n1:\tbeq $0,$0,1b\n\tnop\n\t.end f\n\t.size f,.-f\n"
     ".Lx:\t.word k,j,m,n,.Lx,1b,f\n\t.set push\n\t.set noat\n\taddu $at,$at,$at\n\t.set pop\n"
     "\t.set mips3\n\t.set nomacro\n\t.set macro\n\t.extern q\n\t.local r\n"},
    {"include_and_incbin",
     "\t.include \"inc.s\"\n\t.incbin \"blob.bin\"\n\t.incbin \"blob.bin\",2\n\t.incbin \"blob.bin\",1,2\n"
     "\t.word from_include\n",
     "0x80000400",
     {{"inc.s", "from_include:\t.word 0x11223344\n"}, {"blob.bin", "ABCDE"}}},
    {"empty_groups_move_nothing",
     "\tnop\n\t.section .text.z,\"ax\"\n\t.byte 1,2,3\n\t.section zz,\"a\"\n\t.byte 4\n"},
    // Each macro sized as GNU sizes it when it meets the statement: li of a
    // constant defined below is one word, la of a label two, a load of a
    // label two; the words computed with the final addresses.
    {"macros_sized_when_met",
     "\t.set noreorder\nK1 = 0x12345678\nstart:\tli $t0,K1\n\tli $t1,KB\n\tli $t2,start\n"
     "\tli $t3,-1\n\tli $t4,0x8000\n\tdli $t5,0x123456789abc\n\tla $t0,d+8\n\tla $t1,4($t2)\n"
     "\tla $t2,K1($t2)\n\tlw $t0,d\n\tsw $t1,d+4($t2)\n\tlh $t0,0x12345\n\tlwc1 $f2,d\n"
     "\tblt $t0,$t1,start\n\tnop\n\tbgeu $t0,5,1f\n\tnop\n\tble $t0,0x7fffffff,start\n\tnop\n"
     "1:\tabs $t0,$t1\n\tmul $t0,$t1,$t2\n\tmul $t0,$t1,100000\n\tand $t0,$t1,0xffffffff\n"
     "\tsub $t0,5\n\taddu $t0,$t1\n\tsll $t0,2\n\tnor $t0,$t1,7\n\tbeqz $t0,start\n"
     "\tmove $t1,$t2\n\tbal start\n\tnot $t0\n\tjalr $t9\n\tnop\n"
     "\t.set noat\n\tlw $at,d\n\tli $t0,K1\n\t.set at\n"
     "KB = 0x23456\n\t.data\nd:\t.word 1,2,3\n"},
    // A label waits for the next statement only: one that places no bytes
    // (.fill 0, .balign already met) or only filling (.org) ends the wait,
    // and the automatic alignment after it leaves the label.
    {"labels_wait_for_the_next_statement_only",
     "\t.data\n\t.byte 1\nA:\t.fill 0,4\n\t.word A\n\t.byte 2\nB:\t.balign 1\n\t.half B-A\n"
     "\t.byte 3\nC:\t.org 13\n\t.word C\n\t.byte 4\nD:\t.ascii \"x\"\n\t.word D\n"
     "\t.byte 5\nE:\t.word E\n"},
    // A doubleword of a label holds the 32-bit address sign-extended; %hi
    // and %lo of a constant are taken once.
    {"dword_of_a_label_and_parts_of_constants",
     "\t.set noreorder\na:\tlui $a0,%hi(0x12345678+4)\n\taddiu $a0,$a0,%lo(0x12348765)\n"
     "\tlui $a1,%hi(a)\n\t.data\n\t.dword a,a+4,-1\n"},
    // A negated label in a word of its own section; `!` of a label.
    {"negated_and_not_labels",
     "\tnop\nL:\tnop\n\t.word -L,-L+8,1-L,!L,!L+1,3-!L\nM:\t.word !M\n\t.data\nD:\t.word !D\n"},
    // A group without bytes (.data here) is left out, but its labels stand
    // where its output section would start: the counter aligned to the
    // group's alignment, which the next group does not inherit.
    {"label_of_a_group_left_out",
     "\tnop\n\t.word L,M\n\t.rdata\n\t.byte 1\n\t.section .data.more,\"aw\"\nL:\n"
     "\t.section .other,\"aw\"\nM:\t.byte 2\n"},
    // The moves to and from the floating-point unit and its loads and
    // stores take "$N" for "$fN"; cfc1/ctc1 take either for the control
    // register.
    {"numbered_float_registers",
     "\tldc1 $23,24($12)\n\tlwc1 $16,8068($20)\n\tmfc1 $20,$12\n\tmtc1 $24,$3\n"
     "\tswc1 $0,0($4)\n\tsdc1 $31,-8($4)\n\tdmfc1 $2,$5\n\tdmtc1 $2,$f5\n"
     "\tldc1 $f23,24($12)\n\tctc1 $2,$f31\n\tcfc1 $2,$31\n"
     // As macros too, and "$1" there is $f1, not $at.
     "\t.set noreorder\n\tlwc1 $3,d\n\tsdc1 $4,0x12345($5)\n\tldc1 $6,d+4($7)\n"
     "\tlwc1 $1,0($4)\n\tmfc1 $2,$1\n\tswc1 $1,d\n\t.data\nd:\t.word 1,2\n"},
    // A distance between labels with an alignment (explicit, or a value's
    // own), an .org or an address macro of a symbol not yet defined between
    // them is worked out where it is used, after a later .align has moved
    // the label above it; with none of those between, it is fixed at once.
    {"label_distances_across_alignments_are_taken_where_used",
     "\t.set noreorder\n\t.word k1, k2, k3, k4, k5, k6\nA:\tnop\n\t.word 1\n\tnop\nB:\n"
     "k1 = B-A\nk2 = A-B\n\t.align 4\n\t.word k1, k2\nC:\tnop\n\tla $2,F\n\tnop\nD:\n"
     "\t.set k3, D-C\n\t.align 3\nE:\tnop\n\t.org E+12\nG:\n\t.equ k4, G-E\n\t.align 4\n"
     "H:\tnop\n\t.balign 1\n\tla $2,H\n\t.byte 1\nI:\nk5 = I-H\n\t.align 4\n"
     "J:\tnop\n\t.byte 1\n\t.balign 4\nK:\nk6 = K-J\n\t.align 4\n"
     "F:\tnop\n\t.section .mydata,\"aw\"\n\t.dword k1, k3, k4, k5, k6\n"},
    // A label negated with a constant that comes to nothing is the label
    // negated.
    {"negated_label_with_a_constant_of_zero",
     "L:\tnop\n\t.word -(L+4-4), -(L+0), (-L)+4, 4-L\n"},
    {"origin_elsewhere", "\t.set noreorder\na:\tj a\n\tnop\n\t.data\n\t.word a\n", "0xA4000000"},
    // A macro's parameters by position and by name, defaults, `\\@`, `\\()`,
    // :vararg, a macro named like an instruction (the macro wins), one
    // defining another, .purgem, .exitm and a macro using itself to a
    // conditional's end.
    {"macro_uses_and_arguments",
     "\t.set noreorder\n\t.macro store reg, base=$sp, off=0\n\tsw \\reg, \\off(\\base)\n"
     "\t.endm\n\t.macro pair a b\n\t.word \\a, \\b\n\t.endm\n\t.macro lbl n\n"
     "L\\n\\():\t.word \\@\n\t.endm\n\t.macro v first, rest:vararg\n\t.byte \\first\n"
     "\t.byte \\rest\n\t.endm\n\t.macro req x:req\n\t.half \\x\n\t.endm\nstart:\tstore $t0\n"
     "\tstore $t1, $a0, 8\n\tstore off=4, reg=$t2\n\tstore $t3,,12\n\tpair 1 2\n\tpair 3,4\n"
     "\tpair (1+2),5\n\tpair b=7, a=6\n\tlbl 1\n\tlbl 2\n\tv 1, 2, 3, 4\n\tv 5 6,7\n\treq 9\n"
     "\t.macro addu a, b, c\n\t.word 0x1234\n\t.endm\n\taddu $1, $2, $3\n\t.macro Outer x\n"
     "\t.macro inner_\\x\n\t.word \\x\n\t.endm\n\t.endm\n\tOuter 5\n\tinner_5\n"
     "\t.purgem inner_5\n\t.macro inner_5\n\t.word 55\n\t.endm\n\tinner_5\n\t.macro early y\n"
     "\t.word 1\n\t.if \\y\n\t.exitm\n\t.endif\n\t.word 2\n\t.endm\n\tearly 1\n\tearly 0\n"
     "\t.macro nest n\n\t.word \\n\n\t.if \\n\n\tnest \\n-1\n\t.endif\n\t.endm\n\tnest 3\n"
     "\t.word L1, L2\n\tb start\n\tnop\n\tlab: pair 8 9\n\t.word lab\n\t.ascii \"x\\()y\"\n"
     "\t.macro str s\n\t.ascii \"\\s\"\n\t.asciz \"<\\s>\"\n\t.endm\n\tstr hello\n"
     "\tstr \"with blank\"\n"},
    // .rept, .irp and .irpc, nested, with counts from symbols above them.
    {"repetitions",
     "\t.set noreorder\n\t.rept 3\n\t.word 1\n\tnop\n\t.endr\n\t.rept 0\n\t.word 9\n\t.endr\n"
     "\t.rept 2\n\t.rept 2\n\t.byte 7\n\t.endr\n\t.byte 8\n\t.endr\n\t.irp r, $t0, $t1 $t2\n"
     "\taddiu \\r, \\r, 1\n\t.endr\n\t.irpc c, 0123\n\t.byte \\c\n\t.endr\n\t.irp x\n"
     "\t.word 5 \\x\n\t.endr\n\t.irp x,\n\t.word 6 \\x\n\t.endr\n\t.irpc c\n\t.word 7 \\c\n"
     "\t.endr\n\t.irp a, 1, 2\n\t.irpc b, 34\n\t.byte \\a\\b\n\t.endr\n\t.endr\n\tn = 2\n"
     "\t.rept n+1\n\t.half n\n\t.endr\n\t.rept\n\t.word 0xdead\n\t.endr\n"
     "\t.irp s, \"a b\", c\n\t.ascii \"\\s\"\n\t.endr\n\t.balign 4\n"},
    // The .if family, .elseif and .else, nested, and blocks skipped inside skipped ones.
    {"conditionals",
     "\tx = 1\n\ty = 0\n\t.if x\n\t.word 1\n\t.else\n\t.word 2\n\t.endif\n\t.if y\n\t.word 3\n"
     "\t.elseif x\n\t.word 4\n\t.elseif 1\n\t.word 5\n\t.else\n\t.word 6\n\t.endif\n"
     "\t.ifdef x\n\t.word 7\n\t.endif\n\t.ifdef later\n\t.word 8\n\t.endif\n\t.ifndef later\n"
     "\t.word 9\n\t.endif\n\t.ifnotdef x\n\t.word 10\n\t.endif\n\t.ifeq y\n\t.word 11\n"
     "\t.endif\n\t.ifne y\n\t.word 12\n\t.endif\n\t.ifge -1\n\t.word 13\n\t.endif\n\t.ifgt 1\n"
     "\t.word 14\n\t.endif\n\t.ifle 0\n\t.word 15\n\t.endif\n\t.iflt -1\n\t.word 16\n"
     "\t.endif\n\t.ifb\n\t.word 17\n\t.endif\n\t.ifnb a\n\t.word 18\n\t.endif\n\t.ifc a,a\n"
     "\t.word 19\n\t.endif\n\t.ifnc a,b\n\t.word 20\n\t.endif\n\t.ifc \"a b\",\"a b\"\n"
     "\t.word 21\n\t.endif\n\t.if 0\n\t.if 1\n\t.word 22\n\t.else\n\t.word 23\n\t.endif\n"
     "\t.word 24\n\t.else\n\t.word 25\n\t.endif\n\t.if 1\n\t.if 0\n\t.word 26\n\t.elseif 1\n"
     "\t.word 27\n\t.endif\n\t.endif\nlbl:\t.word 28\n\t.ifdef lbl\n\t.word 29\n\t.endif\n"
     "\t.if lbl - lbl\n\t.word 30\n\t.endif\nlater:\n"},
    // One mnemonic as an instruction and as a macro, each way round: what
    // decides between them (the operands' kinds, an offset that fits or
    // not, the same register twice) is asked of every statement anew.
    {"one_mnemonic_both_ways",
     "\t.set noreorder\n\tlw $t0,8($t1)\n\tlw $t0,0x12345($t1)\n\tlw $t0,-8($t1)\n"
     "\tlw $t0,d\n\tlw $t0,4+4($t1)\n\tsw $t0,0x8000($t1)\n\tsw $t0,0x7fff($t1)\n"
     "\taddiu $t0,$t1,5\n\taddu $t0,$t1,0x12345\n\taddu $t0,$t1,5\n\taddiu $t0,$t1,-5\n\taddiu $t0,5\n"
     "\tandi $t0,$t1,0xffff\n\tand $t0,$t1,0x10000\n\tand $t0,$t1,$t2\n\tandi $t0,$t1,1\n"
     "\tadd $t0,$t1,$t2\n\tadd $t0,$t1,7\n\tadd $t0,$t1\n\tadd $t0,$t1,$t1\n"
     "\tabs $t0,$t0\n\tabs $t0,$t1\n\tabs $t1,$t1\n"
     "\tdsll $t0,$t1,3\n\tdsll $t0,$t1,35\n\tdsll $t0,$t1,3\n"
     "\t.data\nd:\t.word 1,2\n"},
    // Strings side by side make one; an empty operand adds nothing.
    {"strings_joined_and_empty_operands",
     "\t.data\n\t.ascii \"a\" \"b\", \"c\"\n\t.asciz \"d\",\n\t.asciz \"e\",,\"f\"\n"
     "\t.byte 9\n"},
    // An alignment past 2^15 is taken as written; none given is none.
    {"large_and_empty_alignments",
     "\tnop\n\t.data\n\t.byte 1\n\t.align\n\t.byte 2\n\t.balign\n\t.byte 3\n\t.align 16\n\t.byte 4\n"},
    // A block inside one skipped decides nothing; .exitm in a repetition
    // leaves the repetition, all of it, and not the macro around it; an
    // empty repetition; a last line without its newline.
    {"skipped_blocks_exits_and_a_last_line",
     "\t.if 0\n\t.if 1\n\t.word 1\n\t.elseif undefined_here\n\t.word 2\n\t.else\n\t.word 3\n"
     "\t.endif\n\t.endif\n\t.macro m\n\t.rept 3\n\t.word 4\n\t.exitm\n\t.endr\n\t.word 5\n"
     "\t.endm\n\tm\n\t.rept 5\n\t.endr\n\t.rept 2\n\t.word 6\n\t.endr"},
    // A code section's size is padded to its whole alignment, any other's
    // to 16 at most; a .text.* section is code whatever flags within the
    // name's it is given.
    {"code_sections_padded_to_their_whole_alignment",
     "\t.align 5\n\tnop\n\t.section x,\"ax\"\n\t.balign 64\n\t.byte 1\n"
     "\t.section y,\"a\"\n\t.balign 64\n\t.byte 2\n\t.section .text.q,\"a\"\n"
     "\t.balign 128\n\t.byte 3\n\t.section .text.r,\"\"\n\t.align 6\n\t.byte 4\n"
     "\t.section .rodata.q,\"\"\n\t.byte 5\n\t.data\n\t.align 6\n\t.byte 6\n"},
    // An instruction goes where the counter is, after data of any length,
    // under either setting, and GNU says nothing.
    {"instructions_after_odd_data_stand_unaligned",
     "\t.byte 7\n\taddiu $2,$2,1\n\t.half 8\n\taddiu $3,$3,1\n\t.ascii \"abc\"\n\tnop\n"
     "\t.set noreorder\n\t.byte 9\n\taddiu $4,$4,1\n\t.half 10\n\tori $5,$5,1\n"
     "\t.ascii \"de\"\n\tlui $6,1\n"},
    // A gap of two or three bytes in code takes a 16-bit nop when the
    // section's last .align or automatic alignment came before the
    // program's first instruction and `.set noreorder`; .balign and the
    // padding at the end follow the section's last choice.
    {"code_gap_nop_before_any_instruction_or_noreorder",
     "\t.half 0x40\n\t.word 0x41\n\t.byte 1,2\n\t.balign 4\n\t.byte 3,4\n\t.align 3\n"
     "\t.byte 5\n\t.align 2,0\n\t.byte 6,7\n\t.balign 4\n\t.set noreorder\n\t.byte 8,9\n"
     "\t.balign 4\n\t.byte 10,11\n"},
    {"code_gap_after_an_instruction_is_zeros",
     "\t.half 0x40\n\tnop\n\t.word 0x41\n\t.byte 1,2\n\t.align 2\n\t.byte 3,4\n"},
    {"code_gap_after_noreorder_is_zeros_even_under_reorder",
     "\t.set noreorder\n\t.set reorder\n\t.byte 1,2\n\t.align 2\n\t.byte 3,4\n"},
    {"code_gap_choice_of_each_section",
     "\t.byte 1,2\n\t.align 2\n\t.data\n\t.byte 1\n\t.align 2\n\t.section .text.x,\"ax\"\n"
     "\tnop\n\t.byte 1,2\n\t.balign 4\n\t.byte 3\n\t.text\n\t.byte 3,4\n\t.balign 4\n"
     "\t.byte 5,6\n\t.align 2\n\t.byte 7,8\n"},
 // A symbol set to a register is that register where one is expected,
    // moved by a constant too; any definition may set it again.
    {"symbols_set_to_registers",
     "\t.set noreorder\n\t.equ C0_STATUS, $12\n\t.set rtmp, $t0\nrf = $f2\n"
     "\tmfc0 $t1,C0_STATUS\n\tmtc0 rtmp,C0_STATUS\n\taddiu rtmp,rtmp,1\n\tlw rtmp,4(rtmp)\n"
     "\tadd.s rf,rf,rf\n\tmtc1 rtmp,rf\n\tli rtmp,5\n\tmove rtmp,$2\n\tsw $2,8(rtmp)\n"
     "\tsw rtmp,D\nnext = rtmp+1\n\taddiu next,next,1\ncopy = next\n\taddu copy,copy,rtmp\n"
     "\t.equ rtmp,$t2\n\taddiu rtmp,rtmp,1\n\t.equiv ra2,$ra\n\t.equiv ra2,$31\n\tjr ra2\n"
     "\tnop\nk = 5\nk:\tnop\n\t.data\nD:\t.word k\n"},
    {"code_gap_of_a_balign_alone_is_zeros", "\t.byte 1,2\n\t.balign 4\n\t.byte 3,4\n"},
    // The image starts at the first section holding a byte when .text
    // holds none; the .text group's padding past the origin is bytes.
    {"image_starts_at_the_first_byte_past_an_empty_text",
     "\t.data\n\t.align 11\nd:\t.word d\n\t.bss\n\t.space 16\n"},
    {"image_starts_at_an_aligned_section_of_a_later_group",
     "\t.text\n\t.section .rodata\n\t.align 11\n\t.section .rodata.b\n\t.byte 1\n"
     "\t.section .x,\"a\"\n\t.align 12\n\t.byte 2\n"},
    {"image_keeps_the_padding_of_an_aligned_empty_code_section",
     "\t.section .text.a,\"ax\"\n\t.align 11\n\t.data\n\t.word 1\n"},
    {"image_keeps_the_padding_of_text_past_an_unaligned_origin",
     "\t.data\n\t.align 4\n\t.word 1\n", "0x80000404"},
    // A symbol less itself is a constant wherever it stands, defined
    // further down, in another section or nowhere: one word each.
    {"symbol_less_itself_is_a_constant",
     "\t.set noreorder\n\tlw $t0,(d-d)+4($t1)\n\tlw $t0,d+4-d\n\tla $t0,d-(d-8)\n"
     "\tla $t0,(u-u)+4($t1)\n\tsw $t0,x-x+2($t1)\n\tcache 1,d-d($t1)\n\taddu $t0,d-d+1\n"
     "\tli $t0,(n-n)|1\n\t.word u+4-u,d-d-4\nn:\tnop\n\t.data\nd:\t.word 1\nx = d+4\n"},
    // A symbol set to a distance across stretches, or to symbols defined
    // further down, is relocated as a label in an address; li takes it in
    // one word.
    {"symbol_set_to_a_late_value_in_an_address",
     "\t.set noreorder\nd:\tnop\n\t.word 0\ne:\tnop\nx = e-d\nf = g+4\nh = lab\n"
     "\tlw $t0,x($t1)\n\tla $t0,x\n\tsw $t0,f\n\tla $t0,f($t1)\n\tlw $t0,h($t1)\n"
     "\tli $t0,x\n\tli $t0,f\ng = 5\nlab:\tnop\n"},
    // A branch not taken ends at its own conditional, in any case, and not
    // at one a comment opened in it hides; in a macro too.
    {"branches_not_taken_end_where_read_would_end_them",
     "\t.if 0\n\t.word 1 /* a comment\n\t.endif\n\t*/\n\t.word 2\n\t.else\n\t.word 3\n"
     "\t.endif\n\t.if 1\n\t.word 4\n\t.else\n\tnot an instruction\n\t.ENDIF\n\t.word 5\n"
     "\t.macro m a\n\t.ifnb \\a\n\t.word \\a\n\t.else\n\t.word 6\n\t.word 7\n\t.endif\n"
     "\t.endm\n\tm\n\tm 8\n"},
    // A repetition of ordinary statements, one line of two among them, is
    // read once and assembled each time anew; one holding a macro use (of
    // any case), a conditional or an include is read again each time, the
    // include defining the macro it then uses. An .irp's values outlast
    // the operands of the uses in its body.
    {"repetitions_read_once_or_again",
     "\t.macro Inc r\n\taddiu \\r, \\r, 1\n\t.endm\n\t.macro w a, b=7\n\t.word \\a, \\b\n"
     "\t.endm\n\tx = 1\n\t.rept 3\n\t.word x\nx = x + 1\n\t.half 5; .half 6\n\t.endr\n"
     "\t.rept 2\n\tINC $t0\n\t.endr\n\t.rept 2\n\t.if x - 4\n\t.word 9\n\t.endif\nx = x + 1\n"
     "\t.endr\n\t.irp v, 10, 20, 30\n\tw 3000000, \\v\n\t.endr\n\t.rept 2\n\t.include \"defs.s\"\n\tm\n"
     "\t.endr\n\t.word x\n",
     "0x80000400",
     {{"defs.s", "\t.ifndef once\nonce = 1\n\t.macro m\n\t.word 0x77\n\t.endm\n\t.endif\n"}}},
    // The rarer spellings of operands: a float's "0f"/"0d"/"0r" prefix, a
    // section named by a string, an absolute address of 16 bits as the
    // whole memory operand, a constant of 32 bits whose ones run through
    // bit 31, the coprocessor branches, whose next word is their slot, and
    // abs and neg of the floating-point unit given one register for both.
    {"rarer_operand_spellings",
     "\t.set noreorder\n\tdli $t0,0xffff0000\n\tdli $t1,0xfff00000\n\tli $t2,0xffff0000\n"
     "\tlw $t0,1000\n\tsw $t1,-8\n\tlb $t2,0x7fff\n\tbc1t x\n\tnop\n\tbc0f x\n\tnop\nx:\tnop\n"
     "\t.section \"my sec\",\"a\"\n\t.float 0f1.5, 0d2.5\n\t.double 0r-1.25\n"
     "\tneg.s $f2\n\tabs.d $f4\n\t.section \".text.q\"\n\t.byte 2\n"},
    // Data of constants set again below, aligned with the labels before
    // them; of a label; of a constant set from labels not yet met.
    {"data_of_constants_set_again",
     "\t.data\nx = 1\n\t.byte x, 2\nx = x + 1\nL:\t.half x, x*3\n\t.byte 3\nM:\t.word L, x\n"
     "\t.set x, -2\n\t.byte 4\n\t.dword x, 5\ny = 2f - 1f\n1:\t.byte y, x\n2:\t.half y\n\t.word M\n"},
    // Fills whose items are one byte repeated, of every size, and none.
    {"fills_of_one_byte",
     "\t.data\n\t.fill 3,4,0x5a5a5a5a\n\t.fill 2,2,0\n\t.fill 0,1,9\n\t.byte 1\n\t.fill 5,1,0xee\n"
     "\t.fill 2,8,0\n\t.fill 2,3,-1\n\t.byte 2\n"},
    // Words of constants: a constant set again below, by `=`, .set and
    // .equ, gives each word its value where the word stands; one set from a
    // label not yet met (by a numbered label's reference, so not worked out
    // again where it is used), a label, a distance across an alignment and
    // a constant of labels of one stretch take pass 2's values; an offset
    // of labels of one stretch is a constant for the macro unit in both.
    // A constant set from a numbered label not yet met is not known until
    // the label is: a load of it is the macro of three words, an
    // immediate takes its final value, a word of it too.
    {"constants_set_from_numbered_labels_not_yet_met",
     "\t.set noreorder\n1:\tnop\nw = 2f - 1b\n\tlw $9, w($10)\n\tsw $9, w\n\taddiu $9, $10, w\n2:\tnop\n"
     "\t.word w\nv = 3f - 2b\n\tlw $8, v($8)\n3:\tnop\n"},
    {"words_of_constants_set_again",
     "\t.set noreorder\nx = 1\n1:\taddiu $2,$2,x\nx = x + 1\n\tori $3,$3,x*3\n\t.set x, 0x1234\n"
     "\tlw $4,x($5)\n\t.equ x, -8\n\tsw $4,x+4($5)\n\tandi $6,$6,x&0xff\nw = 2f - 1b\n"
     "\taddiu $7,$7,w\nd = 2f - 3f\n\taddiu $8,$8,d\n2:\tlw $9,e($10)\n\tlw $14,2b-1b($15)\n"
     "\tsw $14,-(2b-1b)($15)\n\t.balign 16\n3:\tnop\n"
     "e = 3b - 1b\n\taddiu $11,$11,e\nf = 3b - 2b\n\taddiu $12,$12,f\nt = 2b - 1b\n\tori $13,$13,t\n"
     "\t.data\nz:\t.word x, w, e, f, t\n"},
};

INSTANTIATE_TEST_SUITE_P(Programs, GnuSame, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return info.param.name; });

// Every error of the run, in GNU's form on standard error; exit 255, no
// image and no temporary file left: the directory holds the inputs alone.
struct Bad {
  std::string name;
  std::string source;
  std::string err;
  std::vector<std::pair<std::string, std::string>> files = {};  // more inputs
};

class GnuErrors : public ::testing::TestWithParam<Bad> {};

TEST_P(GnuErrors, ReportedAsGnuDoes) {
  const Bad& b = GetParam();
  TempDir dir;
  dir.write("bad.s", b.source);
  std::vector<std::string> inputs = {"bad.s"};
  for (const auto& [name, bytes] : b.files) {
    dir.write(name, bytes);
    inputs.push_back(name);
  }
  std::sort(inputs.begin(), inputs.end());
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "bad.s", "out.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "bad.s: Assembler messages:\n" + b.err);
  EXPECT_EQ(dir.entries(), inputs);
}

// The lines that follow a message made by a macro using itself, to the
// deepest use GNU allows: each use at `inner` one blank further in, the
// first at `outer`; with `repeating`, each use inside a repetition, which
// counts in the indent too.
std::string nested_uses(int inner = 2, int outer = 4, bool repeating = false) {
  std::string out;
  const size_t step = repeating ? 2 : 1;
  size_t blanks = 2;
  for (int i = 0; i < (repeating ? 50 : 100); ++i, blanks += step) {
    out += "bad.s:" + std::to_string(inner) + ":" + std::string(blanks, ' ') + "Info: macro invoked from here\n";
  }
  return out + "bad.s:" + std::to_string(outer) + ":" + std::string(blanks, ' ') + "Info: macro invoked from here\n";
}

// Files i1.s .. iN.s, each including the next.
std::vector<std::pair<std::string, std::string>> chain_of_includes(int n) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= n; ++i) {
    files.push_back({"i" + std::to_string(i) + ".s", "\t.include \"i" + std::to_string(i + 1) + ".s\"\n"});
  }
  return files;
}

const Bad BAD[] = {
    // A symbol set to a register further down is no register above: a
    // value, which GNU cannot write out.
    {"register_symbol_used_above_its_definition",
     "\tsw $2, r\n\tlw $3, r+4\nr = $t0\n",
     "bad.s:1: Error: operand 2 must be an immediate expression `sw $2,r'\n"
     "bad.s:2: Error: operand 2 must be an immediate expression `lw $3,r+4'\n"},
    // A register is no immediate, nor a symbol set to one; a symbol set
    // to a number or not yet set is no register; .equiv of a register
    // keeps a label from the name.
    {"symbols_set_to_registers_where_they_do_not_serve",
     "r = $t0\n\taddiu $2,$2,r\n\taddiu $2,$2,r+1\n\tli $2,r+0\n\tnop\n"
     "\taddiu s,s,1\ns = $t1\nr = 5\n\taddiu r,r,1\n\t.equiv q,$t0\nq:\tnop\n",
     "bad.s:2: Error: operand 3 must be an immediate expression `addiu $2,$2,r'\n"
     "bad.s:3: Error: operand 3 must be an immediate expression `addiu $2,$2,r+1'\n"
     "bad.s:4: Error: operand 2 must be an immediate expression `li $2,r+0'\n"
     "bad.s:6: Error: invalid operands `addiu s,s,1'\n"
     "bad.s:9: Error: invalid operands `addiu r,r,1'\n"
     "bad.s:11: Error: symbol `q' is already defined\n"},
    {"gnu_texts",
     "\t.set noreorder\n\tlw $t0,($t1\n\tlw $t0,4($t1)x\n\taddiu $t0,$t1\n\t.foo 1\n"
     "\tori $t0,$t1,-1\n\taddiu $t0,$t0,70000\n\tfrob $t0\n\t.equiv q,1\n\t.equiv q,2\n"
     "x:\nx:\n",
     "bad.s:2: Error: invalid operands `lw $t0,($t1'\n"
     "bad.s:3: Error: invalid operands `lw $t0,4($t1)x'\n"
     "bad.s:4: Error: operand 2 must be an immediate expression `addiu $t0,$t1'\n"
     "bad.s:5: Error: unknown pseudo-op: `.foo'\n"
     "bad.s:6: Error: operand 3 out of range `ori $t0,$t1,-1'\n"
     "bad.s:7: Error: operand 3 out of range `addiu $t0,$t0,70000'\n"
     "bad.s:8: Error: unrecognized opcode `frob $t0'\n"
     "bad.s:10: Error: symbol `q' is already defined\n"
     "bad.s:12: Error: symbol `x' is already defined\n"},
    // Spellings that are no instruction: the table's own names GNU spells
    // otherwise, and names past the longest the table of spellings keeps.
    {"mnemonics_of_no_instruction",
     "\tjalr31 $t0\n\tabcdefghijklmnopqrstuvwxyz $t0\n\tscd2 $t0\n\tabcdefghijklmnop\n",
     "bad.s:1: Error: unrecognized opcode `jalr31 $t0'\n"
     "bad.s:2: Error: unrecognized opcode `abcdefghijklmnopqrstuvwxyz $t0'\n"
     "bad.s:3: Error: unrecognized opcode `scd2 $t0'\n"
     "bad.s:4: Error: unrecognized opcode `abcdefghijklmnop'\n"},
    // "$N" is no floating-point register of the arithmetic, nor is a named
    // general register, nor "$32", in any of them.
    {"numbered_float_registers_elsewhere",
     "\tadd.s $1,$2,$3\n\tmov.d $f2,$4\n\tc.eq.s $1,$2\n\tlwc1 $fp,0($4)\n"
     "\tlwc1 $t0,0($4)\n\tlwc1 $32,0($4)\n\tmfc1 $2,$sp\n",
     "bad.s:1: Error: invalid operands `add.s $1,$2,$3'\n"
     "bad.s:2: Error: invalid operands `mov.d $f2,$4'\n"
     "bad.s:3: Error: invalid operands `c.eq.s $1,$2'\n"
     "bad.s:4: Error: invalid operands `lwc1 $fp,0($4)'\n"
     "bad.s:5: Error: invalid operands `lwc1 $t0,0($4)'\n"
     "bad.s:6: Error: invalid operands `lwc1 $32,0($4)'\n"
     "bad.s:7: Error: invalid operands `mfc1 $2,$sp'\n"},
    {"undefined_symbols_name_the_symbol",
     "\t.set noreorder\n\tbeq $0,$0,nowhere\n\tnop\n\t.word elsewhere\n",
     "bad.s:2: Error: undefined reference to `nowhere'\n"
     "bad.s:4: Error: undefined reference to `elsewhere'\n"},
    {"branch_out_of_range_gives_distance_and_reach",
     "\t.set noreorder\na:\t.space 131072\n\tb a\n\tnop\n",
     "bad.s:3: Error: branch out of range: the target is -131076 bytes from the delay slot, "
     "a branch reaches -131072 to +131068\n"},
    {"reorder_at_a_branch",
     "\tnop\n\tb x\nx:\tnop\n",
     "bad.s:2: Error: branch or jump under .set reorder: add .set noreorder and fill the delay "
     "slot yourself\n"},
    {"error_inside_an_include_names_that_file",
     "\t.include \"missing.s\"\n",
     "bad.s:1: Error: can't open missing.s for reading: No such file or directory\n"},
    {"labels_of_two_sections_do_not_subtract", "a:\tnop\n\t.data\nb:\t.word b-a\n",
     "bad.s:3: Error: can't resolve .data - a\n"},
    {"macro_of_several_words_in_a_delay_slot",
     "\t.set noreorder\n\tb x\n\tli $t0,0x12345678\n\tj x\n\tli $t0,5\nx:\tjr $ra\n"
     "\tabs $t0,$t1\n",
     "bad.s:3: Error: macro instruction expanded into multiple instructions in a branch delay "
     "slot\n"
     "bad.s:7: Error: macro instruction expanded into multiple instructions in a branch delay "
     "slot\n"},
    {"macro_messages_quote_the_statement",
     "\t.set noreorder\n\tblt $t0,sym,L\n\tnop\n\tand $t0,$t1,sym\n\tli $t0,0x100000000\n"
     "\t.set noat\n\tsw $t0,sym\n\tblt $t0,$t1,L\n\tnop\n\t.set at; .set reorder\n\tblt $t0,5,L\n"
     "L:\tnop\nsym:\tnop\n",
     "bad.s:2: Error: operand 2 must be constant `blt $t0,sym,L'\n"
     "bad.s:4: Error: operand 3 must be constant `and $t0,$t1,sym'\n"
     "bad.s:5: Error: number (0x100000000) larger than 32 bits\n"
     "bad.s:7: Error: macro used $at after \".set noat\"\n"
     "bad.s:8: Error: macro used $at after \".set noat\"\n"
     "bad.s:11: Error: branch or jump under .set reorder: add .set noreorder and fill the delay "
     "slot yourself\n"},
    {"macro_branch_out_of_range_and_misaligned",
     "\t.set noreorder\na:\t.space 131072\n\tbeqz $t0,a\n\tnop\n\tblt $t0,$t1,a+2\n\tnop\n",
     "bad.s:3: Error: branch out of range: the target is -131076 bytes from the delay slot, "
     "a branch reaches -131072 to +131068\n"
     "bad.s:5: Error: branch to misaligned address (0x2)\n"},
    // A misaligned target is named by its offset in the target's section.
    {"misaligned_branch_targets_by_their_offset",
     "\t.set noreorder\n\tnop\nL:\tnop\n\tbeq $2,$3,L+1\n\tnop\n\t.section .text.x,\"ax\"\n"
     "\tnop\nM:\tnop\n\t.text\n\tb M+3\n\tnop\n\tbeq $2,$3,D+2\n\tnop\n"
     "\t.data\n\t.word 0\nD:\t.word 0\n",
     "bad.s:4: Error: branch to misaligned address (0x5)\n"
     "bad.s:10: Error: branch to misaligned address (0x7)\n"
     "bad.s:12: Error: branch to misaligned address (0x6)\n"},
    {"quoted_statement_with_an_operator_written_apart",
     "\taddiu $t0,$t1,1< <20\n",
     "bad.s:1: Error: operand 3 out of range `addiu $t0,$t1,1<<20'\n"},
    {"negated_label_of_another_section",
     "L:\tnop\n\t.word ~L\n\t.data\n\t.word -L\n\t.word 2*-L\n",
     "bad.s:2: Error: invalid operand (.text section) for `~'\n"
     "bad.s:4: Error: can't resolve 0 - L\n"
     "bad.s:5: Error: invalid operand (.text section) for `-'\n"},
    // A label negated with a constant on it: in a value of its own section
    // too complex (and no PC-relative field but a word's), in another
    // section the unresolved expression GNU names by its own symbol.
    {"negated_label_with_a_constant_in_values",
     "L:\tnop\n\t.word -(L+4)\n\t.byte -L\n\t.half -(L+4)\n\t.word 4-(L+4)\n"
     "\taddiu $2,$3,-(L+4)\n",
     "bad.s:2: Error: expression is too complex to be resolved or converted into relocations\n"
     "bad.s:3: Error: PC-relative reference to a different section\n"
     "bad.s:4: Error: expression is too complex to be resolved or converted into relocations\n"
     "bad.s:4: Error: PC-relative reference to a different section\n"
     "bad.s:5: Error: expression is too complex to be resolved or converted into relocations\n"
     "bad.s:6: Error: expression is too complex to be resolved or converted into relocations\n"
     "bad.s:6: Error: PC-relative reference to a different section\n"},
    {"negated_label_with_a_constant_in_another_section",
     "L:\tnop\n\t.data\n\t.word -(L+4)\n", "bad.s:3: Error: can't resolve 0 - L0\x01\n"},
    // An address macro takes no label negated; a symbol set to one is
    // refused at the end, naming no line.
    {"negated_label_as_an_address_or_a_symbol",
     "\t.set noreorder\nL:\tnop\nk = -(L+4)\n\tla $2,-L\n\tlw $2,-(L+4)($3)\n\tnop\n",
     "bad.s:4: Error: expression too complex\n"
     "bad.s:5: Error: expression too complex\n"
     "bad.s: Error: invalid operand (.text section) for `-' when setting `k'\n"},
    // Under .set nomacro an address macro of a symbol defined further on
    // gives its warning after the messages of every statement; one of a
    // symbol defined above gives it in place.
    {"nomacro_warning_of_an_address_macro_of_a_later_symbol_comes_last",
     "\t.set noreorder\n\t.set nomacro\nL:\tla $2,F\n\tla $3,L\n\tli $3,0x123456789\nF:\tnop\n",
     "bad.s:4: Warning: macro instruction expanded into multiple instructions\n"
     "bad.s:5: Error: number (0x123456789) larger than 32 bits\n"
     "bad.s:3: Warning: macro instruction expanded into multiple instructions\n"},
    // The run's work file is no input: refused unread, as a file that does
    // not open.
    {"work_file_is_no_input",
     "\t.include \"~0.tmp\"\n\t.incbin \"~0.tmp\"\n\t.incbin \"./~0.tmp\"\n",
     "bad.s:1: Error: can't open ~0.tmp for reading: it is this run's work file\n"
     "bad.s:2: Error: can't open ~0.tmp for reading: it is this run's work file\n"
     "bad.s:3: Error: can't open ./~0.tmp for reading: it is this run's work file\n"},
    {"org_backwards", "\t.space 8\n\t.org 4\n", "bad.s:2: Error: attempt to move .org backwards\n"},
    // A statement that opens with a byte no token starts, and junk that
    // does not print: GNU's junk message, the byte by its value when it
    // does not print (never the bare byte as the message).
    {"stray_bytes_are_junk",
     "\x01\n@\n`\n\t.byte 1 \x7f 2\n\t.byte 1 @\n",
     "bad.s:1: Error: junk at end of line, first unrecognized character valued 0x1\n"
     "bad.s:2: Error: junk at end of line, first unrecognized character is `@'\n"
     "bad.s:3: Error: junk at end of line, first unrecognized character is ``'\n"
     "bad.s:4: Error: junk at end of line, first unrecognized character valued 0x7f\n"
     "bad.s:5: Error: junk at end of line, first unrecognized character is `@'\n"},    // Each misuse of the macro, repetition and conditional directives.
    {"macro_directives_misused",
     ".macro foo a:req, b\n .word \\a\n.endm\nfoo\nfoo b=1\n.macro foo\n.endm\n.endm\n.endr\n"
     ".exitm\n.endif\n.else\n.elseif 1\n.purgem nosuch\n.macro .word a\n.endm\n.macro\n.endm\n"
     ".rept -1\n.endr\n.rept x\n.endr\n.irp\n.endr\n.if 1\n.else\n.else\n.endif\n.if 1\n"
     ".else\n.elseif 1\n.endif\n.ifdef 1\n.ifc a b\n.endif\n.if 1 2\n.endif\n.if z\n.endif\n"
     ".error \"oops\"\n.error\n.error oops\n.warning\n.macro q a:foo\n.endm\n.macro m a,b\n"
     ".word \\a\n.endm\nm x=1\nm b=1 2\nm 1,2,3\nz=1\nx=2\n",
     "bad.s:4: Error: Missing value for required parameter `a' of macro `foo'\n"
     "bad.s:5: Error: Missing value for required parameter `a' of macro `foo'\n"
     "bad.s:6: Error: Macro `foo' was already defined\n"
     "bad.s:8: Warning: .endm encountered without preceding .macro\n"
     "bad.s:9: Warning: .endr encountered without preceding .rept, .irp, or .irpc\n"
     "bad.s:10: Warning: ignoring macro exit outside a macro definition.\n"
     "bad.s:11: Error: \".endif\" without \".if\"\n"
     "bad.s:12: Error: \".else\" without matching \".if\"\n"
     "bad.s:13: Error: \".elseif\" without matching \".if\"\n"
     "bad.s:14: Warning: Attempt to purge non-existing macro `nosuch'\n"
     "bad.s:15: Warning: attempt to redefine pseudo-op `.word' ignored\n"
     "bad.s:17: Error: Missing macro name\n"
     "bad.s:19: Error: negative count for REPT - ignored\n"
     "bad.s:21: Error: bad or irreducible absolute expression\n"
     "bad.s:23: Error: missing model parameter\nbad.s:27: Error: duplicate \".else\"\n"
     "bad.s:26: Error: here is the previous \".else\"\n"
     "bad.s:25: Error: here is the previous \".if\"\n"
     "bad.s:31: Error: \".elseif\" after \".else\"\n"
     "bad.s:30: Error: here is the previous \".else\"\n"
     "bad.s:29: Error: here is the previous \".if\"\n"
     "bad.s:33: Error: invalid identifier for \".ifdef\"\n"
     "bad.s:34: Error: bad format for ifc or ifnc\n"
     "bad.s:36: Error: junk at end of line, first unrecognized character is `2'\n"
     "bad.s:38: Error: non-constant expression in \".if\" statement\nbad.s:40: Error: oops\n"
     "bad.s:41: Error: .error directive invoked in source file\n"
     "bad.s:42: Error: .error argument must be a string\n"
     "bad.s:43: Warning: .warning directive invoked in source file\n"
     "bad.s:44: Error: `foo' is not a valid parameter qualifier for `a' in macro `q'\n"
     "bad.s:49: Error: Parameter named `x' does not exist for macro `m'\n"
     "bad.s:50: Error: can't mix positional and keyword arguments\n"
     "bad.s:51: Error: too many positional arguments\n"},
    {"macro_unterminated",
     ".macro foo\n.word 1\n",
     "bad.s:1: Error: unexpected end of file in macro `foo' definition\n"},
    // The end of the source inside a block names the file, then the block.
    {"conditional_unterminated",
     ".if 1\n.word 1\n",
     "bad.s: Error: end of file inside conditional\n"
     "bad.s:1: Error: here is the start of the unterminated conditional\n"},
    {"rept_unterminated",
     " .rept 3\n.word 1\n",
     "bad.s:3: Error: REPT without ENDR\n"},
    {"irp_unterminated",
     ".irp x,1\n",
     "bad.s:1: Error: unexpected end of file in irp or irpc\n"},
    // A message of pass 1 and one of pass 2 in a third-level use.
    {"message_in_nested_uses_names_each_use",
     ".macro a\n b\n.endm\n.macro b\n c\n.endm\n.macro c\n frob\n .word x\n.endm\n a\n",
     "bad.s:8: Error: unrecognized opcode `frob'\nbad.s:5:  Info: macro invoked from here\n"
     "bad.s:2:   Info: macro invoked from here\nbad.s:11:    Info: macro invoked from here\n"},
    // A repetition in a macro counts in the indent but names no use; a
    // definition an expansion makes reports the use.
    {"message_in_repetitions_and_definitions",
     ".macro m\n.rept 2\nbad\n.endr\n.endm\nm\n.rept 2\nm\n.endr\n.irp x,1,2\nbad\\x\n.endr\n"
     ".macro outer\n.macro inner\nbad3\n.endm\n.endm\nouter\ninner\nouter\n",
     "bad.s:3: Error: unrecognized opcode `bad'\nbad.s:6:   Info: macro invoked from here\n"
     "bad.s:3: Error: unrecognized opcode `bad'\nbad.s:6:   Info: macro invoked from here\n"
     "bad.s:3: Error: unrecognized opcode `bad'\nbad.s:8:   Info: macro invoked from here\n"
     "bad.s:3: Error: unrecognized opcode `bad'\nbad.s:8:   Info: macro invoked from here\n"
     "bad.s:3: Error: unrecognized opcode `bad'\nbad.s:8:   Info: macro invoked from here\n"
     "bad.s:3: Error: unrecognized opcode `bad'\nbad.s:8:   Info: macro invoked from here\n"
     "bad.s:11: Error: unrecognized opcode `bad1'\n"
     "bad.s:11: Error: unrecognized opcode `bad2'\n"
     "bad.s:15: Error: unrecognized opcode `bad3'\nbad.s:19:  Info: macro invoked from here\n"
     "bad.s:20: Error: Macro `inner' was already defined\n"},
    // A macro that uses itself ends at the hundred-and-first open use.
    {"recursive_macro_is_fatal",
     ".macro r n\n r \\n\n.endm\n r 1\n",
     "bad.s:2: Fatal error: macros nested too deeply\n"
     + nested_uses()},
    // Pass 2's messages in an expansion name its use too.
    {"pass_two_message_in_a_use",
     "\t.set noreorder\n\t.macro jmp t\n\tb \\t\n\tnop\n\t.word undefined_q\n\t.endm\n\tjmp far\n"
     "\t.space 200000\nfar:\tnop\n",
     "bad.s:3: Error: branch out of range: the target is 200008 bytes from the delay slot, a branch "
     "reaches -131072 to +131068\nbad.s:7:  Info: macro invoked from here\n"
     "bad.s:5: Error: undefined reference to `undefined_q'\nbad.s:7:  Info: macro invoked from here\n"},
    // A repetition whose text would pass the budget stops the run at once.
    {"repetition_past_the_budget", "\t.rept 100000000\n\t.word 1\n\t.endr\n\t.rept 0x7fffffffffffffff\n\tnop\n\t.endr\n",
     "bad.s:1: Fatal error: macros and repetitions make more than 268435456 bytes of text\n"},
    // Expansions that grow without end: a macro in a repetition in itself.
    {"macro_repeating_itself", "\t.macro m\n\t.rept 1000\n\tm\n\t.endr\n\t.endm\n\tm\n",
     "bad.s:4: Fatal error: macros nested too deeply\n" + nested_uses(3, 6, true)},
    // A directive's operands wrong in each way GNU names: no value, no
    // name, a value that is no constant (a count of .space or .fill said
    // at the end), junk after a number or a string, an alignment too large.
    {"directive_operands_misused",
     "\t.org\n\t.section\n\t.equ 5\n\t.equ a\n\t.set pop\n\t.balign 3\nL:\tnop\n\t.space L\n"
     "\t.fill later\n\t.align L\n\t.align later\n\t.float 1.5x, abc\n\t.double 1.5 2\n"
     "\t.ascii \"a\",5\n\t.asciz \"a\" 5\n\t.ifdef L M\n\t.endif\n\t.space 1 2\n\t.align 29\n"
     "later:\n",
     "bad.s:1: Error: expected address expression\n"
     "bad.s:2: Error: missing name\n"
     "bad.s:3: Error: expected symbol name\n"
     "bad.s:4: Error: expected comma after \"a\"\n"
     "bad.s:5: Error: .set pop with no .set push\n"
     "bad.s:6: Error: alignment not a power of 2\n"
     "bad.s:10: Error: bad or irreducible absolute expression\n"
     "bad.s:11: Error: bad or irreducible absolute expression\n"
     "bad.s:12: Error: junk at end of line, first unrecognized character is `x'\n"
     "bad.s:13: Error: junk at end of line, first unrecognized character is `2'\n"
     "bad.s:14: Error: junk at end of line, first unrecognized character is `5'\n"
     "bad.s:15: Error: junk at end of line, first unrecognized character is `5'\n"
     "bad.s:16: Error: junk at end of line, first unrecognized character is `M'\n"
     "bad.s:18: Error: junk at end of line, first unrecognized character is `2'\n"
     "bad.s:19: Error: alignment too large, 28 assumed\n"
     "bad.s:8: Error: .space, .nops or .fill specifies non-absolute value\n"
     "bad.s:9: Error: .space, .nops or .fill specifies non-absolute value\n"},
    // A difference of labels that is no constant where it stands (one
    // not defined yet, or across an alignment) is no address; the
    // shortened forms want a constant.
    {"unfolded_difference_in_an_address",
     "\tlw $t0,e-d($t1)\n\tla $t0,e-d\n\tsw $t0,(e-d)+4\nd:\tnop\ne:\tnop\n\t.word 0\n"
     "f:\tlw $t0,f-e($t1)\n\tcache 1,f-d($t1)\n\tla $t0,f-e($t1)\n\taddu $t0,f-e\n"
     "x = y+4\n\taddu $t0,$t1,x\ny = 5\n",
     "bad.s:1: Error: expression too complex\n"
     "bad.s:2: Error: expression too complex\n"
     "bad.s:3: Error: expression too complex\n"
     "bad.s:7: Error: expression too complex\n"
     "bad.s:8: Error: expression too complex\n"
     "bad.s:9: Error: expression too complex\n"
     "bad.s:10: Error: operand 2 must be constant `addu $t0,f-e'\n"
     "bad.s:12: Error: operand 3 must be constant `addu $t0,$t1,x'\n"},
    // %hi and %lo belong to instructions: in a directive the "%" is a bad
    // operand, and GNU reads on after it to the junk that follows (none
    // after an operator). No expression is no constant in a conditional.
    {"relocation_operators_and_bad_operands_in_directives",
     "\t.org %lo(8)\n\t.word %hi(x)\n\t.half %lo(5)\n\t.byte 1,%hi(5),2\n\t.dword 1+%lo(5)\n"
     "\t.if %hi(5)\n\t.endif\n\t.rept %lo(2)\n\tnop\n\t.endr\ny = %hi(0x12345678)\n"
     "\t.align %lo(2)\n\t.fill %lo(2),1,1\nx:\n\t.word % 5\n\t.word *5\n\t.word % + 5\n"
     "\t.if ,\n\t.endif\n\t.if\n\t.endif\n\t.if 0\n\t.elseif ,\n\t.endif\n\t.if u 5\n"
     "\t.endif\n\t.equ z, % 5\n\tlui $t0,%hi(x)\n\tlw $t0,%lo(x)($t0)\n",
     "bad.s:1: Error: bad expression\n"
     "bad.s:1: Error: junk at end of line, first unrecognized character is `l'\n"
     "bad.s:2: Error: bad expression\n"
     "bad.s:2: Error: junk at end of line, first unrecognized character is `h'\n"
     "bad.s:3: Error: bad expression\n"
     "bad.s:3: Error: junk at end of line, first unrecognized character is `l'\n"
     "bad.s:4: Error: bad expression\n"
     "bad.s:4: Error: junk at end of line, first unrecognized character is `h'\n"
     "bad.s:5: Error: bad expression\n"
     "bad.s:5: Error: junk at end of line, first unrecognized character is `l'\n"
     "bad.s:6: Error: bad expression\n"
     "bad.s:6: Error: junk at end of line, first unrecognized character is `h'\n"
     "bad.s:8: Error: bad expression\n"
     "bad.s:11: Error: bad expression\n"
     "bad.s:11: Error: junk at end of line, first unrecognized character is `h'\n"
     "bad.s:12: Error: bad expression\n"
     "bad.s:12: Error: junk at end of line, first unrecognized character is `l'\n"
     "bad.s:13: Error: bad expression\n"
     "bad.s:13: Error: junk at end of line, first unrecognized character is `l'\n"
     "bad.s:15: Error: bad expression\n"
     "bad.s:15: Error: junk at end of line, first unrecognized character is `5'\n"
     "bad.s:16: Error: bad expression\n"
     "bad.s:16: Error: junk at end of line, first unrecognized character is `5'\n"
     "bad.s:17: Error: bad expression\n"
     "bad.s:18: Error: non-constant expression in \".if\" statement\n"
     "bad.s:18: Error: junk at end of line, first unrecognized character is `,'\n"
     "bad.s:20: Error: non-constant expression in \".if\" statement\n"
     "bad.s:23: Error: non-constant expression in \".elseif\" statement\n"
     "bad.s:23: Error: junk at end of line, first unrecognized character is `,'\n"
     "bad.s:25: Error: non-constant expression in \".if\" statement\n"
     "bad.s:25: Error: junk at end of line, first unrecognized character is `5'\n"
     "bad.s:27: Error: bad expression\n"
     "bad.s:27: Error: junk at end of line, first unrecognized character is `5'\n"},
    // Any operator on a negated label is refused as the negation itself.
    {"operators_on_a_negated_label",
     "L:\tnop\n\t.word !-L\n\t.word ~-L\n\t.word L || L\n",
     "bad.s:2: Error: invalid operand (.text section) for `-'\n"
     "bad.s:3: Error: invalid operand (.text section) for `-'\n"
     "bad.s:4: Error: invalid operands (.text and .text sections) for `||'\n"},
    // "($t2)" after an operator is an operand of the expression, not a
    // base: the immediate is read whole, and its product with a register is
    // refused as GNU refuses it, with no word of a missing operand.
    {"an_immediate_is_read_whole_not_as_the_value_before_a_base",
     "\t.set noreorder\n\taddiu $t0,$t1,8*($t2)\n",
     "bad.s:2: Error: invalid operands (*ABS* and *GAS `reg' section* sections) for `*'\n"},
    // .incbin's message names the count it would take: the bytes after the
    // skip, when no count is given.
    {"incbin_bounds_name_skip_and_count",
     "\t.incbin \"b.bin\",9\n\t.incbin \"b.bin\",-1\n\t.incbin \"b.bin\",1,9\n",
     "bad.s:1: Error: skip (9) or count (-5) invalid for file size (4)\n"
     "bad.s:2: Error: skip (-1) or count (5) invalid for file size (4)\n"
     "bad.s:3: Error: skip (1) or count (9) invalid for file size (4)\n",
     {{"b.bin", "ABCD"}}},
    {"error_in_an_include_names_the_included_file",
     "\tnop\n\t.include \"sub.s\"\n",
     "sub.s:2: Error: unrecognized opcode `frob'\n",
     {{"sub.s", "\tnop\n\tfrob\n"}}},
    // Each include met while another is read adds a name that the outer
    // file's messages still point to: the warnings of a file, given once it
    // has been read, and an error after its includes name that file.
    {"messages_after_nested_includes_name_their_file",
     "\t.include \"a.inc\"\n",
     "c.inc:2: Error: unrecognized opcode `frab'\n"
     "a.inc:3: Error: unrecognized opcode `frob'\n"
     "a.inc:4: Warning: unterminated string; newline inserted\n",
     {{"a.inc", "\t.include \"b.inc\"\n\t.include \"c.inc\"\n\tfrob\n\t.ascii \"x\n"},
      {"b.inc", "\tnop\n"},
      {"c.inc", "\t.include \"b.inc\"\n\tfrab\n"}}},
    // A file that includes itself, directly or through another, is refused
    // where it does so, at once: two such includes in one file would
    // otherwise be read twice for every level of nesting allowed.
    {"recursive_include_is_refused_at_once",
     "\tnop\n\t.include \"a.inc\"\n\t.include \"bad.s\"\n",
     "b.inc:1: Error: recursive include of `a.inc'\n"
     "b.inc:2: Error: recursive include of `a.inc'\n"
     "a.inc:2: Error: recursive include of `a.inc'\n"
     "bad.s:3: Error: recursive include of `bad.s'\n",
     {{"a.inc", "\t.include \"b.inc\"\n\t.include \"a.inc\"\n\t.include \"b.inc\"\n"},
      {"b.inc", "\t.include \"a.inc\"\n\t.include \"a.inc\"\n\tnop\n"}}},
    // Nesting distinct files has a depth of its own: the include that
    // would open a sixty-fifth level is refused, naming the file it is in.
    // (GNU as reads on, to any depth.)
    {"includes_nested_too_deeply",
     "\t.include \"i1.s\"\n",
     "i64.s:1: Error: includes nested too deeply\n",
     chain_of_includes(64)},
    // A jump's target that is no word is named as a branch's is: a
    // constant by its value, a label by its offset in its section.
    {"jumps_to_misaligned_addresses",
     "\t.set noreorder\n\tjal 0x80000403\n\tnop\nL:\tnop\n\tj L+2\n\tnop\n"
     "\t.section .text.x,\"ax\"\nM:\tnop\n\tj M+1\n\tnop\n",
     "bad.s:2: Error: jump to misaligned address (0x80000403)\n"
     "bad.s:5: Error: jump to misaligned address (0xa)\n"
     "bad.s:9: Error: jump to misaligned address (0x1)\n"},
    // A jump keeps the upper four bits of its delay slot's address: a
    // target beyond them is refused, a constant's too (GNU as drops those
    // bits of a constant; ld refuses a label's).
    {"jump_outside_the_region_of_its_delay_slot",
     "\t.set noreorder\n\tj 0x90000000\n\tnop\n\tjal 0x7ffffffc\n\tnop\n\tj 0x8ffffffc\n\tnop\n",
     "bad.s:2: Error: jump target outside the 256 MB region of the delay slot\n"
     "bad.s:4: Error: jump target outside the 256 MB region of the delay slot\n"},
    // The branch instructions themselves, not the macros: out of reach
    // either way by one word.
    {"branch_instructions_out_of_range_both_ways",
     "\t.set noreorder\na:\t.space 131072\n\tbeq $2,$3,a\n\tnop\n\tbne $2,$3,x\n\tnop\n"
     "\t.space 131068\nx:\tnop\n",
     "bad.s:3: Error: branch out of range: the target is -131076 bytes from the delay slot, "
     "a branch reaches -131072 to +131068\n"
     "bad.s:5: Error: branch out of range: the target is 131072 bytes from the delay slot, "
     "a branch reaches -131072 to +131068\n"},
    // Each instruction with a delay slot, under .set reorder, is refused as
    // the branch macros are.
    {"instructions_with_a_delay_slot_under_reorder",
     "\tbeq $2,$3,x\nx:\tnop\n\tjr $ra\n\tj x\n\tbc1t x\n\taddu $2,$3,$4\n",
     "bad.s:1: Error: branch or jump under .set reorder: add .set noreorder and fill the delay "
     "slot yourself\n"
     "bad.s:3: Error: branch or jump under .set reorder: add .set noreorder and fill the delay "
     "slot yourself\n"
     "bad.s:4: Error: branch or jump under .set reorder: add .set noreorder and fill the delay "
     "slot yourself\n"
     "bad.s:5: Error: branch or jump under .set reorder: add .set noreorder and fill the delay "
     "slot yourself\n"},
    // An operand left empty, or operands no form of the instruction takes.
    {"instruction_operands_empty_or_of_no_form",
     "\tjr ,\n\tsll $t0,$t1,\n\tnop ,\n\tjr $t0,$t1\n\tmfc0 $t0\n\tmult $t0\n\tmov.s $f0\n"
     "\tc.eq.s $f0\n",
     "bad.s:1: Error: invalid operands `jr ,'\n"
     "bad.s:2: Error: invalid operands `sll $t0,$t1,'\n"
     "bad.s:3: Error: invalid operands `nop ,'\n"
     "bad.s:4: Error: invalid operands `jr $t0,$t1'\n"
     "bad.s:5: Error: invalid operands `mfc0 $t0'\n"
     "bad.s:6: Error: invalid operands `mult $t0'\n"
     "bad.s:7: Error: invalid operands `mov.s $f0'\n"
     "bad.s:8: Error: invalid operands `c.eq.s $f0'\n"},
    // .org within its own section only: an address of another section (or
    // a register) names that section; an undefined symbol is refused, where
    // GNU as assumes zero with a warning.
    {"org_to_another_section_or_an_unknown_address",
     "\t.data\nd:\t.word 1\n\t.text\n\tnop\n\t.org d+8\nr = $t0\n\t.org r\n\t.org u\n",
     "bad.s:5: Error: invalid segment \".data\"\n"
     "bad.s:7: Error: invalid segment \"*GAS `reg' section*\"\n"
     "bad.s:8: Error: can't change .org to a non-constant or another section's address\n"},
    {"assignment_without_a_value_or_with_junk",
     "x =\ny = 1 2\n\t.set z,\n\t.word 0\n",
     "bad.s:1: Error: missing expression\n"
     "bad.s:2: Error: junk at end of line, first unrecognized character is `2'\n"
     "bad.s:3: Error: missing expression\n"},
    // The header's directives, which GNU as lacks: each field takes one
    // string (or name) of its length, .v64header nothing, .wantsize a size
    // of 32 bits.
    {"header_directives_misused",
     "\t.v64header x\n\t.romname 5\n\t.romname \"ABCDEFGHIJKLMNOPQRSTU\"\n\t.romid \"ABC\"\n"
     "\t.romid a, b\n\t.manufacturer \"NX\"\n\t.romcountry \"\"\n\t.wantsize -1\n"
     "\t.wantsize 0x100000000\n\t.wantsize later\n\t.v64header\nlater:\n",
     "bad.s:1: Error: junk at end of line\n"
     "bad.s:2: Error: .romname takes one string\n"
     "bad.s:3: Error: .romname takes 20 characters at most\n"
     "bad.s:4: Error: .romid takes 2 characters at most\n"
     "bad.s:5: Error: .romid takes one string\n"
     "bad.s:6: Error: .manufacturer takes 1 character\n"
     "bad.s:7: Error: .romcountry takes 1 character\n"
     "bad.s:8: Error: .wantsize out of range\n"
     "bad.s:9: Error: .wantsize out of range\n"
     "bad.s:10: Error: bad or irreducible absolute expression\n"},
};

INSTANTIATE_TEST_SUITE_P(Sources, GnuErrors, ::testing::ValuesIn(BAD),
                         [](const auto& info) { return info.param.name; });

// A repetition read once gives each repetition's messages in turn: its
// statements' errors, then the warnings of reading its text.
TEST(GnuSyntax, EachRepetitionGivesItsOwnMessages) {
  TempDir dir;
  dir.write("r.s", "\t.rept 2\n\tfrob\n\t.ascii \"ab\n\t.endr\n\t.word 1\n");
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "r.s", "out.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err,
            "r.s: Assembler messages:\n"
            "r.s:2: Error: unrecognized opcode `frob'\n"
            "r.s:3: Warning: unterminated string; newline inserted\n"
            "r.s:2: Error: unrecognized opcode `frob'\n"
            "r.s:3: Warning: unterminated string; newline inserted\n");
}

// Warnings leave the run good: exit 0, every warning in GNU's form on
// standard error, and the image written (its bytes checked where given).
struct Warned {
  std::string name;
  std::string source;
  std::string err;
  std::string image = "";  // hex
  std::string out = "";    // a part of standard output
};

class GnuWarnings : public ::testing::TestWithParam<Warned> {};

TEST_P(GnuWarnings, DoNotFailTheRun) {
  const Warned& w = GetParam();
  TempDir dir;
  dir.write("w.s", w.source);
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "w.s", "out.bin"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "w.s: Assembler messages:\n" + w.err);
  EXPECT_NE(r.out.find(w.out), std::string::npos) << r.out;
  ASSERT_TRUE(dir.exists("out.bin"));
  if (!w.image.empty()) {
    EXPECT_EQ(hex(dir.read("out.bin")), hex(unhex(w.image)));
  }
}

const Warned WARNED[] = {
    {"values_truncated_and_missing",
     "\t.byte 256\n\t.word 1,\n",
     "w.s:1: Warning: value 0x100 truncated to 0x0\n"
     "w.s:2: Warning: zero assumed for missing expression\n",
     "00000c00" "00000001" "00000000" "00000000"},
    // The directives GNU only warns about; .print writes its text on
    // standard output.
    {"of_the_macro_directives",
     "\t.endm\n\t.endr\n\t.exitm\n\t.purgem none\n\t.macro .word\n\t.endm\n"
     "\t.warning \"careful\"\n\t.print \"hello\"\n\t.word 1\n",
     "w.s:1: Warning: .endm encountered without preceding .macro\n"
     "w.s:2: Warning: .endr encountered without preceding .rept, .irp, or .irpc\n"
     "w.s:3: Warning: ignoring macro exit outside a macro definition.\n"
     "w.s:4: Warning: Attempt to purge non-existing macro `none'\n"
     "w.s:5: Warning: attempt to redefine pseudo-op `.word' ignored\n"
     "w.s:7: Warning: careful\n",
     "00000001" "00000000" "00000000" "00000000",
     "\nhello\n"},
    // The warnings of directives given odd values, as GNU words them:
    // .set's ends in a newline of its own, which leaves an empty line.
    {"of_directives_as_gnu_words_them",
     "\t.byte 1\n\t.space 0\n\t.align -1\n\t.set bogus\n\t.set\n\t.fill 2,9,1\n"
     "\t.byte 0x10000000000000000+1, 2*0x10000000000000000\n",
     "w.s:2: Warning: .space repeat count is zero, ignored\n"
     "w.s:3: Warning: alignment negative, 0 assumed\n"
     "w.s:4: Warning: tried to set unrecognized symbol: bogus\n\n"
     "w.s:5: Warning: tried to set unrecognized symbol: \n\n"
     "w.s:6: Warning: .fill size clamped to 8\n"
     "w.s:7: Warning: left operand is a bignum; integer 0 assumed\n"
     "w.s:7: Warning: right operand is a bignum; integer 0 assumed\n",
     "01000000" "01000000" "00000000" "01000000" "00010000" "00000000" "00000000" "00000000"},
    // Two statements of one line that give the same message give it twice,
    // and pass 2 repeats none of pass 1's.
    {"each_statement_of_a_line_gives_its_own",
     "\t.set noreorder\n\t.set nomacro\nL:\tla $2,L; la $3,L\n"
     "\t.byte 256; .byte 256\n\t.word 1,,2; .word 3,\n\t.byte 256\n",
     "w.s:3: Warning: macro instruction expanded into multiple instructions\n"
     "w.s:3: Warning: macro instruction expanded into multiple instructions\n"
     "w.s:4: Warning: value 0x100 truncated to 0x0\n"
     "w.s:4: Warning: value 0x100 truncated to 0x0\n"
     "w.s:5: Warning: zero assumed for missing expression\n"
     "w.s:5: Warning: zero assumed for missing expression\n"
     "w.s:6: Warning: value 0x100 truncated to 0x0\n"},
    // A register in a value is its number with its kind above, and GNU
    // warns.
    {"register_as_a_value",
     "r = $t0\n\t.word $t0,r,r+1,$12,$f2\n\t.byte r\n",
     "w.s:2: Warning: register value used as expression\n"
     "w.s:2: Warning: register value used as expression\n"
     "w.s:2: Warning: register value used as expression\n"
     "w.s:2: Warning: register value used as expression\n"
     "w.s:2: Warning: register value used as expression\n"
     "w.s:3: Warning: register value used as expression\n"
     "w.s:3: Warning: value 0x1008 truncated to 0x8\n",
     "00001008" "00001008" "00001009" "0000010c" "00000202" "08000c00" "00000000" "00000000"},
    // An instruction naming $at (once or more) under `.set at` warns once;
    // "$1" of a floating-point register is $f1, and `.set noat` is silent.
    {"instructions_naming_at",
     "\t.set noreorder\n\taddu $1,$2,$3\n\tlw $t0,4($at)\n\taddu $at,$at,$at\n\tmtc1 $1,$f2\n"
     "\t.set noat\n\taddu $1,$1,$1\n\t.set at\n\tlwc1 $f1,0($2)\n\tmtc1 $2,$1\n",
     "w.s:2: Warning: used $at without \".set noat\"\n"
     "w.s:3: Warning: used $at without \".set noat\"\n"
     "w.s:4: Warning: used $at without \".set noat\"\n"
     "w.s:5: Warning: used $at without \".set noat\"\n",
     "00430821" "8c280004" "00210821" "44811000" "00210821" "c4410000" "44820800" "00000000"},
    {"fill_of_a_negative_repeat", "\t.fill -1,4,1\n\t.word 2\n",
     "w.s:1: Warning: repeat < 0; .fill ignored\n",
     "00000002" "00000000" "00000000" "00000000"},
};

INSTANTIATE_TEST_SUITE_P(Sources, GnuWarnings, ::testing::ValuesIn(WARNED),
                         [](const auto& info) { return info.param.name; });

TEST(GnuSyntax, HeaderAndDefinitions) {
  TempDir dir;
  dir.write("h.s", "\t.v64header\n\t.romname \"GNU\"\n\t.word SIZE,OTHER\n");
  const RunResult r = run_quillon(
      dir, {"--syntax", "gnu", "--define", "SIZE=0x10", "--define", "OTHER=-1", "h.s", "h.v64"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string image = dir.read("h.v64");
  ASSERT_EQ(image.size(), 64u + 16u);
  EXPECT_EQ(image.substr(0x20, 3), "GNU");
  EXPECT_EQ(hex(image.substr(64)), hex(unhex("00000010" "ffffffff" "00000000" "00000000")));
}

// With the header, the body is GNU's image from its first byte, and
// .wantsize counts from there.
TEST(GnuSyntax, HeaderAndWantsizeFollowTheFirstByte) {
  TempDir dir;
  dir.write("h.s", "\t.v64header\n\t.wantsize 96\n\t.data\n\t.align 11\nd:\t.word d\n");
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "h.s", "h.v64"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string image = dir.read("h.v64");
  ASSERT_EQ(image.size(), 96u);
  EXPECT_EQ(hex(image.substr(64)), hex(unhex("80000800" "00000000" "00000000" "00000000") + std::string(16, '\0')));
  // Only .bss: no byte at all, as objcopy writes none.
  dir.write("b.s", "\t.bss\n\t.align 12\n\t.space 4\n");
  const RunResult b = run_quillon(dir, {"--syntax", "gnu", "b.s", "b.bin"});
  ASSERT_EQ(b.status, 0) << b.out << b.err;
  EXPECT_EQ(dir.read("b.bin"), "");
}

// The run's body file (~1.tmp, behind the image) that cannot be written:
// an input of that name, a directory in its place, a write past the
// file-size limit. Each fails the run and leaves the directory as it was.
TEST(GnuSyntax, BodyFileThatCannotBeWritten) {
  {
    TempDir dir;
    dir.write("~1.tmp", "AB");
    dir.write("a.s", "\t.incbin \"~1.tmp\"\n");
    const RunResult r = run_quillon(dir, {"--syntax", "gnu", "a.s", "o.bin"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("\nOutput file >~1.tmp< is also an input of this run!\nBuild Aborted!\n"),
              std::string::npos) << r.out;
    EXPECT_EQ(dir.read("~1.tmp"), "AB");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.s", "~1.tmp"}));
  }
  {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir.path() + "/~1.tmp").c_str(), 0755), 0);
    dir.write("b.s", "\tnop\n");
    const RunResult r = run_quillon(dir, {"--syntax", "gnu", "b.s", "o.bin"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "b.s: Error: can't open ~1.tmp for writing: Is a directory\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.s", "~1.tmp"}));
  }
  {
    TempDir dir;
    dir.write("c.s", "\t.space 8192\n");
    RunResult r;
    {
      FileSizeLimit limit(4096);
      r = run_quillon(dir, {"--syntax", "gnu", "c.s", "o.bin"});
    }
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("\nWrite Error!"), std::string::npos) << r.out;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"c.s"});
  }
}

// quillon's own: .byte takes a string as its bytes (GNU as refuses it),
// and a definition's value is written in any of the syntax's bases.
TEST(GnuSyntax, ByteStringsAndDefinitionsInEachBase) {
  TempDir dir;
  dir.write("d.s", "\t.byte \"ab\", 1\n\t.byte B, O, H, N\n");
  const RunResult r = run_quillon(dir, {"--syntax", "gnu", "--define", "B=0b101", "--define", "O=017",
                                        "--define", "H=0x1F", "--define", "N=-2", "d.s", "d.bin"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(hex(dir.read("d.bin")), hex(unhex("61620105" "0f1ffe00" "00000000" "00000000")));
  const RunResult bad = run_quillon(dir, {"--syntax", "gnu", "--define", "B=0b", "d.s", "d.bin"});
  EXPECT_EQ(bad.status, 255);
  EXPECT_NE(bad.out.find("Bad definition >B=0b< after --define!"), std::string::npos) << bad.out;
}

TEST(GnuSyntax, QuillonSyntaxTakesDefineAndOrigin) {
  TempDir dir;
  dir.write("main.asm", "here: .word here\n .word TEN\n");
  const RunResult r =
      run_quillon(dir, {"--define", "TEN=$10", "--origin", "$80000000", "main.asm", "q.bin"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(hex(dir.read("q.bin")), hex(unhex("80000000" "00000010")));
}

TEST(GnuSyntax, BadOptionValuesAreRefused) {
  TempDir dir;
  dir.write("a.s", "\tnop\n");
  RunResult r = run_quillon(dir, {"--syntax", "intel", "a.s"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Unknown syntax >intel<! --syntax takes gnu or quillon."), std::string::npos);
  r = run_quillon(dir, {"--syntax", "gnu", "--define", "X", "a.s"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Bad definition >X< after --define! It is NAME=VALUE."), std::string::npos);
  r = run_quillon(dir, {"--syntax", "gnu", "--origin", "$10", "a.s"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Bad address >$10< after --origin!"), std::string::npos);
  r = run_quillon(dir, {"--origin"});
  EXPECT_NE(r.out.find("Option --origin needs an address after it!"), std::string::npos);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.s"});
}

}  // namespace
