// The instruction table: rows in a fixed order, one per mnemonic and operand
// count, each with its operand kinds and the bit pattern of its instruction
// word. The 154 rows of the default language come first, then those that
// only the extended language (--extended) has. The letters a, b, c mark the
// fields of operands 1, 2 and 3; B marks the base register of a memory
// operand in position 2.
#include "assemble/insn_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "common/kinds.h"

namespace {

// Matches mnemonics and operand counts to row numbers, and everything it consults is worked out at
// compile time from the one instruction table. A name is packed into an integer key, hashed to a
// slot and compared with the keys found there, which gives a row number. That number then indexes
// the table, the links between forms and the delay-slot flags alike, so the rows' order is part of
// the contract. Default names and extended names have separate indexes, and a caller tries the
// default one first. Nothing changes at run time, so the lookups may be called in any order.
constexpr uint8_t ___ = OP_NONE;
constexpr uint8_t REG = OP_REGISTER;
// Besides steering the operand parser, this kind and TGT are what transfers_control looks for, so
// a row given either one is treated as having a delay slot.
constexpr uint8_t REL = OP_RELATIVE;
constexpr uint8_t IMM = OP_IMMEDIATE;
// Kind of the one operand of break and syscall, whose patterns give it 20 places in the middle of
// the word.
constexpr uint8_t C20 = OP_CODE20;
constexpr uint8_t U16 = OP_UNSIGNED16;
constexpr uint8_t SHF = OP_SHIFT;
constexpr uint8_t TGT = OP_TARGET;
// The one kind that fills two fields: the encoder puts the offset where the lower-case letter
// stands and the base register where the upper-case one does. In lw that is b for the low 16 bits
// and B for the five bits after the opcode.
constexpr uint8_t MEM = OP_BASE_OFFSET;
constexpr uint8_t C10 = OP_CODE10;
constexpr uint8_t C25 = OP_CODE25;
// Fills five places just as REG does. The two differ in the kind handed to the operand parser, so
// mtc0 and mtc1 have patterns of the same shape but take different second operands.
constexpr uint8_t FPR = OP_FPU_REGISTER;

// mnemonic, operand count, operand kinds, pattern (bit 31 first); row number
constexpr std::array<InsnEntry, INSN_ROWS> INSN_TABLE = {{
    {"add", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100000"},      // 0
    {"addi", 3, {REG, REG, IMM}, "001000bbbbbaaaaacccccccccccccccc"},     // 1
    {"addiu", 3, {REG, REG, IMM}, "001001bbbbbaaaaacccccccccccccccc"},    // 2
    {"addu", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100001"},     // 3
    {"and", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100100"},      // 4
    {"andi", 3, {REG, REG, IMM}, "001100bbbbbaaaaacccccccccccccccc"},     // 5
    {"beq", 3, {REG, REG, REL}, "000100aaaaabbbbbcccccccccccccccc"},      // 6
    {"beql", 3, {REG, REG, REL}, "010100aaaaabbbbbcccccccccccccccc"},     // 7
    {"bgez", 2, {REG, REL, ___}, "000001aaaaa00001bbbbbbbbbbbbbbbb"},     // 8
    {"bgezal", 2, {REG, REL, ___}, "000001aaaaa10001bbbbbbbbbbbbbbbb"},   // 9
    {"bgezall", 2, {REG, REL, ___}, "000001aaaaa10011bbbbbbbbbbbbbbbb"},  // 10
    {"bgezl", 2, {REG, REL, ___}, "000001aaaaa00011bbbbbbbbbbbbbbbb"},    // 11
    {"bgtz", 2, {REG, REL, ___}, "000111aaaaa00000bbbbbbbbbbbbbbbb"},     // 12
    {"bgtzl", 2, {REG, REL, ___}, "010111aaaaa00000bbbbbbbbbbbbbbbb"},    // 13
    {"blez", 2, {REG, REL, ___}, "000110aaaaa00000bbbbbbbbbbbbbbbb"},     // 14
    {"blezl", 2, {REG, REL, ___}, "010110aaaaa00000bbbbbbbbbbbbbbbb"},    // 15
    {"bltz", 2, {REG, REL, ___}, "000001aaaaa00000bbbbbbbbbbbbbbbb"},     // 16
    {"bltzal", 2, {REG, REL, ___}, "000001aaaaa10000bbbbbbbbbbbbbbbb"},   // 17
    {"bltzall", 2, {REG, REL, ___}, "000001aaaaa10010bbbbbbbbbbbbbbbb"},  // 18
    {"bltzl", 2, {REG, REL, ___}, "000001aaaaa00010bbbbbbbbbbbbbbbb"},    // 19
    {"bne", 3, {REG, REG, REL}, "000101aaaaabbbbbcccccccccccccccc"},      // 20
    {"bnel", 3, {REG, REG, REL}, "010101aaaaabbbbbcccccccccccccccc"},     // 21
    {"break", 1, {C20, ___, ___}, "000000aaaaaaaaaaaaaaaaaaaa001101"},    // 22
    {"cache", 2, {U16, MEM, ___}, "101111BBBBBaaaaabbbbbbbbbbbbbbbb"},    // 23
    {"bc1f", 1, {REL, ___, ___}, "0100010100000000aaaaaaaaaaaaaaaa"},     // 24
    {"bc2f", 1, {REL, ___, ___}, "0100100100000000aaaaaaaaaaaaaaaa"},     // 25
    {"dadd", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000101100"},     // 26
    {"daddi", 3, {REG, REG, IMM}, "011000bbbbbaaaaacccccccccccccccc"},    // 27
    {"daddiu", 3, {REG, REG, IMM}, "011001bbbbbaaaaacccccccccccccccc"},   // 28
    {"daddu", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000101101"},    // 29
    {"ddiv", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011110"},     // 30
    {"ddivu", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011111"},    // 31
    {"div", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011010"},      // 32
    {"divu", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011011"},     // 33
    {"dmult", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011100"},    // 34
    {"dmultu", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011101"},   // 35
    {"dsll", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc111000"},     // 36
    {"dsllv", 3, {REG, REG, REG}, "000000cccccbbbbbaaaaa00000010100"},    // 37
    {"dsll32", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc111100"},   // 38
    {"dsra", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc111011"},     // 39
    {"dsrav", 3, {REG, REG, REG}, "000000cccccbbbbbaaaaa00000010111"},    // 40
    {"dsra32", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc111111"},   // 41
    {"dsrl", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc111010"},     // 42
    {"dsrlv", 3, {REG, REG, REG}, "000000cccccbbbbbaaaaa00000010110"},    // 43
    {"dsrl32", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc111110"},   // 44
    {"dsub", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000101110"},     // 45
    {"dsubu", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000101111"},    // 46
    {"eret", 0, {___, ___, ___}, "01000010000000000000000000011000"},     // 47
    {"j", 1, {TGT, ___, ___}, "000010aaaaaaaaaaaaaaaaaaaaaaaaaa"},        // 48
    {"jal", 1, {TGT, ___, ___}, "000011aaaaaaaaaaaaaaaaaaaaaaaaaa"},      // 49
    {"jalr31", 1, {REG, ___, ___}, "000000aaaaa000001111100000001001"},   // 50
    {"jalr", 2, {REG, REG, ___}, "000000bbbbb00000aaaaa00000001001"},     // 51
    {"jr", 1, {REG, ___, ___}, "000000aaaaa000000000000000001000"},       // 52
    {"lb", 2, {REG, MEM, ___}, "100000BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 53
    {"lbu", 2, {REG, MEM, ___}, "100100BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 54
    {"ld", 2, {REG, MEM, ___}, "110111BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 55
    {"ldl", 2, {REG, MEM, ___}, "011010BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 56
    {"ldr", 2, {REG, MEM, ___}, "011011BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 57
    {"lh", 2, {REG, MEM, ___}, "100001BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 58
    {"lhu", 2, {REG, MEM, ___}, "100101BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 59
    {"ll", 2, {REG, MEM, ___}, "110000BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 60
    {"lld", 2, {REG, MEM, ___}, "110100BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 61
    {"lui", 2, {REG, IMM, ___}, "00111100000aaaaabbbbbbbbbbbbbbbb"},      // 62
    {"lw", 2, {REG, MEM, ___}, "100011BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 63
    {"lwl", 2, {REG, MEM, ___}, "100010BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 64
    {"lwr", 2, {REG, MEM, ___}, "100110BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 65
    {"lwu", 2, {REG, MEM, ___}, "100111BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 66
    {"mfhi", 1, {REG, ___, ___}, "0000000000000000aaaaa00000010000"},     // 67
    {"mflo", 1, {REG, ___, ___}, "0000000000000000aaaaa00000010010"},     // 68
    {"mthi", 1, {REG, ___, ___}, "000000aaaaa000000000000000010001"},     // 69
    {"mtlo", 1, {REG, ___, ___}, "000000aaaaa000000000000000010011"},     // 70
    {"mult", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011000"},     // 71
    {"multu", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000011001"},    // 72
    {"nor", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100111"},      // 73
    {"or", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100101"},       // 74
    {"ori", 3, {REG, REG, IMM}, "001101bbbbbaaaaacccccccccccccccc"},      // 75
    {"sb", 2, {REG, MEM, ___}, "101000BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 76
    {"sc", 2, {REG, MEM, ___}, "111000BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 77
    {"scd", 2, {REG, MEM, ___}, "111100BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 78
    {"sd", 2, {REG, MEM, ___}, "111111BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 79
    {"sdl", 2, {REG, MEM, ___}, "101100BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 80
    {"sdr", 2, {REG, MEM, ___}, "101101BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 81
    {"sh", 2, {REG, MEM, ___}, "101001BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 82
    {"sll", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc000000"},      // 83
    {"sllv", 3, {REG, REG, REG}, "000000cccccbbbbbaaaaa00000000100"},     // 84
    {"slt", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000101010"},      // 85
    {"slti", 3, {REG, REG, IMM}, "001010bbbbbaaaaacccccccccccccccc"},     // 86
    {"sltiu", 3, {REG, REG, IMM}, "001011bbbbbaaaaacccccccccccccccc"},    // 87
    {"sltu", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000101011"},     // 88
    {"sra", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc000011"},      // 89
    {"srav", 3, {REG, REG, REG}, "000000cccccbbbbbaaaaa00000000111"},     // 90
    {"srl", 3, {REG, REG, SHF}, "00000000000bbbbbaaaaaccccc000010"},      // 91
    {"srlv", 3, {REG, REG, REG}, "000000cccccbbbbbaaaaa00000000110"},     // 92
    {"sub", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100010"},      // 93
    {"subu", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100011"},     // 94
    {"sw", 2, {REG, MEM, ___}, "101011BBBBBaaaaabbbbbbbbbbbbbbbb"},       // 95
    {"swl", 2, {REG, MEM, ___}, "101010BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 96
    {"swr", 2, {REG, MEM, ___}, "101110BBBBBaaaaabbbbbbbbbbbbbbbb"},      // 97
    {"sync", 0, {___, ___, ___}, "00000000000000000000000000001111"},     // 98
    {"bc0f", 1, {REL, ___, ___}, "0100000100000000aaaaaaaaaaaaaaaa"},     // 99
    {"syscall", 1, {C20, ___, ___}, "000000aaaaaaaaaaaaaaaaaaaa001100"},  // 100
    {"bc0fl", 1, {REL, ___, ___}, "0100000100000010aaaaaaaaaaaaaaaa"},    // 101
    {"teq", 3, {REG, REG, C10}, "000000aaaaabbbbbcccccccccc110100"},      // 102
    {"teqi", 2, {REG, IMM, ___}, "000001aaaaa01100bbbbbbbbbbbbbbbb"},     // 103
    {"bc1fl", 1, {REL, ___, ___}, "0100010100000010aaaaaaaaaaaaaaaa"},    // 104
    {"tge", 3, {REG, REG, C10}, "000000aaaaabbbbbcccccccccc110000"},      // 105
    {"tgei", 2, {REG, IMM, ___}, "000001aaaaa01000bbbbbbbbbbbbbbbb"},     // 106
    {"tgeiu", 2, {REG, IMM, ___}, "000001aaaaa01001bbbbbbbbbbbbbbbb"},    // 107
    {"bc2fl", 1, {REL, ___, ___}, "0100100100000010aaaaaaaaaaaaaaaa"},    // 108
    {"tgeu", 3, {REG, REG, C10}, "000000aaaaabbbbbcccccccccc110001"},     // 109
    {"tlbp", 0, {___, ___, ___}, "01000010000000000000000000001000"},     // 110
    {"tlbr", 0, {___, ___, ___}, "01000010000000000000000000000001"},     // 111
    {"tlbwi", 0, {___, ___, ___}, "01000010000000000000000000000010"},    // 112
    {"tlbwr", 0, {___, ___, ___}, "01000010000000000000000000000110"},    // 113
    {"bc0t", 1, {REL, ___, ___}, "0100000100000001aaaaaaaaaaaaaaaa"},     // 114
    {"tlt", 3, {REG, REG, C10}, "000000aaaaabbbbbcccccccccc110010"},      // 115
    {"tlti", 2, {REG, IMM, ___}, "000001aaaaa01010bbbbbbbbbbbbbbbb"},     // 116
    {"tltiu", 2, {REG, IMM, ___}, "000001aaaaa01011bbbbbbbbbbbbbbbb"},    // 117
    {"bc1t", 1, {REL, ___, ___}, "0100010100000001aaaaaaaaaaaaaaaa"},     // 118
    {"tltu", 3, {REG, REG, C10}, "000000aaaaabbbbbcccccccccc110011"},     // 119
    {"bc2t", 1, {REL, ___, ___}, "0100100100000001aaaaaaaaaaaaaaaa"},     // 120
    {"tne", 3, {REG, REG, C10}, "000000aaaaabbbbbcccccccccc110110"},      // 121
    {"tnei", 2, {REG, IMM, ___}, "000001aaaaa01110bbbbbbbbbbbbbbbb"},     // 122
    {"xor", 3, {REG, REG, REG}, "000000bbbbbcccccaaaaa00000100110"},      // 123
    {"xori", 3, {REG, REG, IMM}, "001110bbbbbaaaaacccccccccccccccc"},     // 124
    {"bc0tl", 1, {REL, ___, ___}, "0100000100000011aaaaaaaaaaaaaaaa"},    // 125
    {"bc1tl", 1, {REL, ___, ___}, "0100010100000011aaaaaaaaaaaaaaaa"},    // 126
    {"bc2tl", 1, {REL, ___, ___}, "0100100100000011aaaaaaaaaaaaaaaa"},    // 127
    {"cfc0", 2, {REG, REG, ___}, "01000000010aaaaabbbbb00000000000"},     // 128
    {"cfc1", 2, {REG, FPR, ___}, "01000100010aaaaabbbbb00000000000"},     // 129
    {"cfc2", 2, {REG, REG, ___}, "01001000010aaaaabbbbb00000000000"},     // 130
    {"cop0", 1, {C25, ___, ___}, "0100001aaaaaaaaaaaaaaaaaaaaaaaaa"},     // 131
    {"cop1", 1, {C25, ___, ___}, "0100011aaaaaaaaaaaaaaaaaaaaaaaaa"},     // 132
    {"cop2", 1, {C25, ___, ___}, "0100101aaaaaaaaaaaaaaaaaaaaaaaaa"},     // 133
    {"ctc0", 2, {REG, REG, ___}, "01000000110aaaaabbbbb00000000000"},     // 134
    {"ctc1", 2, {REG, FPR, ___}, "01000100110aaaaabbbbb00000000000"},     // 135
    {"ctc2", 2, {REG, REG, ___}, "01001000110aaaaabbbbb00000000000"},     // 136
    {"dmfc0", 2, {REG, REG, ___}, "01000000001aaaaabbbbb00000000000"},    // 137
    {"dmtc0", 2, {REG, REG, ___}, "01000000101aaaaabbbbb00000000000"},    // 138
    {"ldc1", 2, {FPR, MEM, ___}, "110101BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 139
    {"ldc2", 2, {REG, MEM, ___}, "110110BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 140
    {"lwc1", 2, {FPR, MEM, ___}, "110001BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 141
    {"lwc2", 2, {REG, MEM, ___}, "110010BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 142
    {"mfc0", 2, {REG, REG, ___}, "01000000000aaaaabbbbb00000000000"},     // 143
    {"mfc1", 2, {REG, FPR, ___}, "01000100000aaaaabbbbb00000000000"},     // 144
    {"mfc2", 2, {REG, REG, ___}, "01001000000aaaaabbbbb00000000000"},     // 145
    {"mtc0", 2, {REG, REG, ___}, "01000000100aaaaabbbbb00000000000"},     // 146
    {"mtc1", 2, {REG, FPR, ___}, "01000100100aaaaabbbbb00000000000"},     // 147
    {"mtc2", 2, {REG, REG, ___}, "01001000100aaaaabbbbb00000000000"},     // 148
    {"scd1", 2, {FPR, MEM, ___}, "111101BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 149
    {"scd2", 2, {REG, MEM, ___}, "111110BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 150
    {"swc1", 2, {FPR, MEM, ___}, "111001BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 151
    {"swc2", 2, {REG, MEM, ___}, "111010BBBBBaaaaabbbbbbbbbbbbbbbb"},     // 152
    {"nop", 0, {___, ___, ___}, "00000000000000000000000000000000"},      // 153
    // The rows of the extended language (--extended). The floating-point
    // operations: fd, fs, ft (a, b, c), or fd, fs; a comparison fs, ft.
    {"add.s", 3, {FPR, FPR, FPR}, "01000110000cccccbbbbbaaaaa000000"},      // 154
    {"add.d", 3, {FPR, FPR, FPR}, "01000110001cccccbbbbbaaaaa000000"},      // 155
    {"sub.s", 3, {FPR, FPR, FPR}, "01000110000cccccbbbbbaaaaa000001"},      // 156
    {"sub.d", 3, {FPR, FPR, FPR}, "01000110001cccccbbbbbaaaaa000001"},      // 157
    {"mul.s", 3, {FPR, FPR, FPR}, "01000110000cccccbbbbbaaaaa000010"},      // 158
    {"mul.d", 3, {FPR, FPR, FPR}, "01000110001cccccbbbbbaaaaa000010"},      // 159
    {"div.s", 3, {FPR, FPR, FPR}, "01000110000cccccbbbbbaaaaa000011"},      // 160
    {"div.d", 3, {FPR, FPR, FPR}, "01000110001cccccbbbbbaaaaa000011"},      // 161
    {"sqrt.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa000100"},     // 162
    {"sqrt.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa000100"},     // 163
    {"abs.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa000101"},      // 164
    {"abs.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa000101"},      // 165
    {"mov.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa000110"},      // 166
    {"mov.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa000110"},      // 167
    {"neg.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa000111"},      // 168
    {"neg.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa000111"},      // 169
    {"cvt.s.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa100000"},    // 170
    {"cvt.s.w", 2, {FPR, FPR, ___}, "0100011010000000bbbbbaaaaa100000"},    // 171
    {"cvt.s.l", 2, {FPR, FPR, ___}, "0100011010100000bbbbbaaaaa100000"},    // 172
    {"cvt.d.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa100001"},    // 173
    {"cvt.d.w", 2, {FPR, FPR, ___}, "0100011010000000bbbbbaaaaa100001"},    // 174
    {"cvt.d.l", 2, {FPR, FPR, ___}, "0100011010100000bbbbbaaaaa100001"},    // 175
    {"cvt.w.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa100100"},    // 176
    {"cvt.w.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa100100"},    // 177
    {"cvt.l.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa100101"},    // 178
    {"cvt.l.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa100101"},    // 179
    {"round.w.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001100"},  // 180
    {"round.w.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001100"},  // 181
    {"round.l.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001000"},  // 182
    {"round.l.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001000"},  // 183
    {"trunc.w.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001101"},  // 184
    {"trunc.w.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001101"},  // 185
    {"trunc.l.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001001"},  // 186
    {"trunc.l.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001001"},  // 187
    {"ceil.w.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001110"},   // 188
    {"ceil.w.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001110"},   // 189
    {"ceil.l.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001010"},   // 190
    {"ceil.l.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001010"},   // 191
    {"floor.w.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001111"},  // 192
    {"floor.w.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001111"},  // 193
    {"floor.l.s", 2, {FPR, FPR, ___}, "0100011000000000bbbbbaaaaa001011"},  // 194
    {"floor.l.d", 2, {FPR, FPR, ___}, "0100011000100000bbbbbaaaaa001011"},  // 195
    {"c.f.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110000"},      // 196
    {"c.un.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110001"},     // 197
    {"c.eq.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110010"},     // 198
    {"c.ueq.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110011"},    // 199
    {"c.olt.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110100"},    // 200
    {"c.ult.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110101"},    // 201
    {"c.ole.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110110"},    // 202
    {"c.ule.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000110111"},    // 203
    {"c.sf.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111000"},     // 204
    {"c.ngle.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111001"},   // 205
    {"c.seq.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111010"},    // 206
    {"c.ngl.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111011"},    // 207
    {"c.lt.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111100"},     // 208
    {"c.nge.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111101"},    // 209
    {"c.le.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111110"},     // 210
    {"c.ngt.s", 2, {FPR, FPR, ___}, "01000110000bbbbbaaaaa00000111111"},    // 211
    {"c.f.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110000"},      // 212
    {"c.un.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110001"},     // 213
    {"c.eq.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110010"},     // 214
    {"c.ueq.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110011"},    // 215
    {"c.olt.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110100"},    // 216
    {"c.ult.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110101"},    // 217
    {"c.ole.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110110"},    // 218
    {"c.ule.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000110111"},    // 219
    {"c.sf.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111000"},     // 220
    {"c.ngle.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111001"},   // 221
    {"c.seq.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111010"},    // 222
    {"c.ngl.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111011"},    // 223
    {"c.lt.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111100"},     // 224
    {"c.nge.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111101"},    // 225
    {"c.le.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111110"},     // 226
    {"c.ngt.d", 2, {FPR, FPR, ___}, "01000110001bbbbbaaaaa00000111111"},    // 227
    // The doubleword moves of coprocessor 1 and GNU's spellings of the
    // coprocessor store doubleword.
    {"dmfc1", 2, {REG, FPR, ___}, "01000100001aaaaabbbbb00000000000"},  // 228
    {"dmtc1", 2, {REG, FPR, ___}, "01000100101aaaaabbbbb00000000000"},  // 229
    {"sdc1", 2, {FPR, MEM, ___}, "111101BBBBBaaaaabbbbbbbbbbbbbbbb"},   // 230
    {"sdc2", 2, {REG, MEM, ___}, "111110BBBBBaaaaabbbbbbbbbbbbbbbb"},   // 231
    // Forms of default mnemonics with fewer operands: the code is 0, and the
    // one-register jalr links through r31.
    {"syscall", 0, {___, ___, ___}, "00000000000000000000000000001100"},  // 232
    {"break", 0, {___, ___, ___}, "00000000000000000000000000001101"},    // 233
    {"teq", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000110100"},      // 234
    {"tge", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000110000"},      // 235
    {"tgeu", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000110001"},     // 236
    {"tlt", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000110010"},      // 237
    {"tltu", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000110011"},     // 238
    {"tne", 2, {REG, REG, ___}, "000000aaaaabbbbb0000000000110110"},      // 239
    {"jalr", 1, {REG, ___, ___}, "000000aaaaa000001111100000001001"},     // 240
}};

// A count raised without its row would leave an empty row.
static_assert([] {
  for (const InsnEntry& row : INSN_TABLE) {
    // An array initialised with too few rows still compiles and zero-fills the rest, and such a
    // row shows up here as an empty name. Too many rows are a compile error already.
    if (row.mnemonic[0] == '\0') return false;
  }
  return true;
}(), "every row of the table has a mnemonic");

// A mnemonic of at most 7 characters packed into one number, byte i of the
// text in bits 8i..8i+7; two texts are equal exactly when their keys are.
constexpr uint64_t pack_key(const char* text, bool* fits) {
  // For example "add" is 0x61, 0x64, 0x64 and gives 0x646461, with the first character in the
  // lowest byte.
  uint64_t key = 0;
  // Eight bytes are looked at for seven characters, because the eighth must be the closing NUL.
  // The loop leaves at the first NUL, so it reads nothing beyond the end of a shorter text.
  for (int i = 0; i < 8; ++i) {
    // Going through uint8_t keeps a character above 127 from being sign-extended over the higher
    // bytes of the key.
    uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte == 0) {
      *fits = true;
      return key;
    }
    // A non-zero byte here means at least eight characters, so the text is refused rather than
    // cut, which could make it equal to a shorter mnemonic.
    if (i == 7) break;
    // The byte is widened before the shift, since shifts reach 48 bits and would overflow an int.
    key |= static_cast<uint64_t>(byte) << (8 * i);
  }
  *fits = false;
  // This is also the key of an empty text, so a caller has to look at fits to tell the two apart.
  return 0;
}

// The slot count is a power of two because probing wraps with a mask. With 4096 slots for 154 rows
// the index stays nearly empty, which makes a multiplier without collisions easier to find and
// always leaves an empty slot to end a search.
constexpr int INDEX_BITS = 12;
constexpr int INDEX_SIZE = 1 << INDEX_BITS;
// Marks an empty slot and the end of a chain of forms. It equals the -1 that the lookups return
// for no match, and row 0 is a real row, so zero could not serve.
constexpr int16_t NO_ROW = -1;

// The packed key of every row.
constexpr std::array<uint64_t, INSN_COUNT> ROW_KEYS = [] {
  std::array<uint64_t, INSN_COUNT> keys{};
  for (int row = 0; row < INSN_COUNT; ++row) {
    bool fits = false;
    // The fits result is not looked at, so a default mnemonic must have at most 7 characters. A
    // longer one would get the key 0, which enter_keys passes over, and could not be found by
    // name. The longest ones, such as syscall and bgezall, just fit.
    keys[row] = pack_key(INSN_TABLE[row].mnemonic, &fits);
  }
  return keys;
}();

constexpr unsigned slot_for(uint64_t key, uint64_t multiplier) {
  // The product wraps modulo 2^64 and its top 12 bits are the slot, 0 to 4095. The high bits are
  // taken because every byte of the key can influence them, while the low bits depend on the first
  // characters alone.
  return static_cast<unsigned>((key * multiplier) >> (64 - INDEX_BITS));
}

// An open-addressing index of `Size` slots from a key to a row, where row
// `base + i` has the key keys[i]. Rows are entered in order, and an empty
// key or one entered already is passed over, so a lookup answers the lowest
// row with a key. `displaced` counts the rows that did not get their own
// first slot.
template <int Size>
struct KeyIndex {
  // Zero-initialised slots would all name row 0, so enter_keys sets each one to NO_ROW before it
  // enters anything.
  std::array<int16_t, Size> rows{};
  int displaced = 0;
};

// Size must be a power of two, slot_of must answer below Size, and there must be fewer distinct
// keys than slots, or the probing loop would never meet an empty one. The stored numbers are base
// + i, so the same code serves default rows from 0 and extended rows from INSN_COUNT.
template <int Size, class Key, class SlotOf>
consteval KeyIndex<Size> enter_keys(const Key* keys, int count, int base, SlotOf slot_of) {
  KeyIndex<Size> index;
  for (auto& slot : index.rows) slot = NO_ROW;
  for (int i = 0; i < count; ++i) {
    // A value-initialised key means that the row is not to be found by name. The extended forms of
    // default mnemonics, rows 232 to 240, are left out this way.
    if (keys[i] == Key{}) continue;
    unsigned slot = slot_of(keys[i]);
    bool seen = false;
    bool moved = false;
    // Walks to the first empty slot and notes on the way whether the same key is in already. An
    // equal key must lie on this stretch, because it started from the same slot and nothing is
    // ever removed.
    while (index.rows[slot] != NO_ROW) {
      // A slot holds a table row number while keys starts at the row base, hence the subtraction:
      // extended row 228 with base 154 is compared through keys[74].
      if (keys[index.rows[slot] - base] == keys[i]) seen = true;
      moved = true;
      // The mask wraps from the last slot back to 0, and find_in has to step in the same way or it
      // would miss displaced rows.
      slot = (slot + 1) & (Size - 1);
    }
    // This comes before the slot is written and before the displaced count, so a repeated key
    // neither replaces the lower row nor counts against a multiplier.
    if (seen) continue;
    index.rows[slot] = static_cast<int16_t>(base + i);
    if (moved) ++index.displaced;
  }
  return index;
}

// The lowest row of an index built by enter_keys with the key, which probes
// `slot` first; -1 for none.
template <int Size, class Key>
int find_in(const KeyIndex<Size>& index, const Key* keys, int base, const Key& key,
            unsigned slot) {
  // An empty slot ends the search: had the key been entered, it would have been put there at the
  // latest. The slot given must come from the same hash the index was built with.
  for (; index.rows[slot] != NO_ROW; slot = (slot + 1) & (Size - 1)) {
    // The whole key is compared, since unrelated words can share a slot. A word that is no
    // mnemonic may land on an occupied slot and is turned down here.
    if (keys[index.rows[slot] - base] == key) return index.rows[slot];
  }
  return -1;
}

// The index of the default language's rows under one multiplier.
struct RowIndex {
  // Kept beside the slots because the two belong together: hashing with another multiplier would
  // probe the wrong places.
  uint64_t multiplier = 0;
  KeyIndex<INDEX_SIZE> index;
};

consteval RowIndex build_index(uint64_t multiplier) {
  const auto slot_of = [multiplier](uint64_t key) { return slot_for(key, multiplier); };
  // The base is 0 because the keys of the default language are numbered exactly as the table's
  // rows are.
  return {multiplier, enter_keys<INDEX_SIZE>(ROW_KEYS.data(), INSN_COUNT, 0, slot_of)};
}

// The index of the first of some odd multipliers under which every row has
// its own first slot, or of the one that displaces the fewest: a mnemonic
// is then found at the first probe, and the search takes no turn that the
// processor has to guess.
constexpr RowIndex ROW_INDEX = []() consteval {
  // The first multiplier is the starting point and also the fallback. If no candidate does better,
  // its index is used, and lookups stay correct because displaced rows are still reached by
  // probing on.
  RowIndex best = build_index(0x9E3779B97F4A7C15ull);
  uint64_t candidate = 0x9E3779B97F4A7C15ull;
  // The search ends as soon as no row is displaced, or after 256 more candidates. Each try fills
  // and probes a full set of slots inside the compiler, so a higher limit or a larger index costs
  // build time, not run time.
  for (int tries = 0; tries < 256 && best.index.displaced > 0; ++tries) {
    // The multiplication binds tighter than the or, so the lowest bit is set last and the
    // candidate is always odd. An odd multiplier maps different keys to different 64-bit products,
    // so two rows can clash only through the shift down to 12 bits.
    candidate = (candidate ^ (candidate >> 31)) * 0xBF58476D1CE4E5B9ull | 1u;
    const RowIndex index = build_index(candidate);
    // The strict comparison keeps the earliest of equally good multipliers, so the result depends
    // on nothing but the table.
    if (index.index.displaced < best.index.displaced) best = index;
  }
  return best;
}();

// A mnemonic of the extended language, of at most 15 characters, packed into
// two numbers: bytes 0..7 in `low`, 8..15 in `high`, byte i in bits
// 8(i mod 8) up; two texts are equal exactly when their keys are.
struct LongKey {
  uint64_t low = 0;
  uint64_t high = 0;
  // Compares both halves. The index code needs it to match keys and to recognise the empty key.
  constexpr bool operator==(const LongKey&) const = default;
};

constexpr LongKey pack_long_key(const char* text, bool* fits) {
  LongKey key;
  // The same scheme as pack_key over 16 bytes, the last of which must be the NUL. For "round.w.s"
  // the first eight characters fill the low half, and the final s makes the high half 0x73.
  for (int i = 0; i < 16; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == 0) {
      *fits = true;
      return key;
    }
    // A sixteenth character that is not NUL means the text is too long, and it is refused whole,
    // as in pack_key.
    if (i == 15) break;
    (i < 8 ? key.low : key.high) |= static_cast<uint64_t>(byte) << (8 * (i % 8));
  }
  *fits = false;
  // The empty key again, so fits alone tells a refused text from an empty one.
  return {};
}

// Tied to the shift by 56 in extended_slot, which leaves 8 bits and so slots 0 to 255. Change one
// and the other must follow. The 78 names entered leave most slots empty, so each search ends.
constexpr int EXTENDED_INDEX_SIZE = 256;

// The first slot of the extended language's index that a key probes.
constexpr unsigned extended_slot(const LongKey& key) {
  // The high half is multiplied before it is mixed in, so names that differ only after the eighth
  // character, such as trunc.w.s and trunc.w.d, still hash differently. For names of up to eight
  // characters it is 0 and the low half alone decides.
  return static_cast<unsigned>(((key.low ^ (key.high * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull) >>
                               56);
}

// Whether the mnemonic of a row is one of the default language's.
consteval bool default_mnemonic(const char* mnemonic) {
  bool fits = false;
  const uint64_t key = pack_key(mnemonic, &fits);
  // A name too long for a short key cannot be a default one, as those all fit in 7 characters.
  // Without this test it would go on with the key 0.
  if (!fits) return false;
  for (int row = 0; row < INSN_COUNT; ++row) {
    if (ROW_KEYS[row] == key) return true;
  }
  return false;
}

// The packed key of every row that only the extended language has, by row
// number from INSN_COUNT on; rows that are forms of a default mnemonic are
// not looked up by name and keep an empty key.
constexpr std::array<LongKey, EXTENDED_INSN_COUNT> EXTENDED_KEYS = []() consteval {
  // Every key starts out empty, and rows that are skipped below stay that way, which is how
  // enter_keys knows to leave them out.
  std::array<LongKey, EXTENDED_INSN_COUNT> keys{};
  for (int i = 0; i < EXTENDED_INSN_COUNT; ++i) {
    const char* mnemonic = INSN_TABLE[INSN_COUNT + i].mnemonic;
    bool fits = false;
    // Row 228, dmfc1, gets a key, while row 232, the syscall without operands, does not: its name
    // is found as default row 100 and the form is reached from there through NEXT_FORM. The fits
    // result is not read, so a new extended name must keep to 15 characters.
    if (!default_mnemonic(mnemonic)) keys[i] = pack_long_key(mnemonic, &fits);
  }
  return keys;
}();

// The index from packed key to row of the extended language's own mnemonics.
constexpr KeyIndex<EXTENDED_INDEX_SIZE> EXTENDED_INDEX = enter_keys<EXTENDED_INDEX_SIZE>(
    EXTENDED_KEYS.data(), EXTENDED_INSN_COUNT, INSN_COUNT, extended_slot);

// For every row, the next row of the extended language with the same
// mnemonic (a form with another operand count), or NO_ROW.
constexpr std::array<int16_t, INSN_ROWS> NEXT_FORM = [] {
  std::array<int16_t, INSN_ROWS> next{};
  for (int row = 0; row < INSN_ROWS; ++row) {
    next[row] = NO_ROW;
    // Starting after the row itself and never below INSN_COUNT means links lead only upwards and
    // only into extended rows. Chains therefore always end, and a default row never links to
    // another default row.
    for (int later = std::max(row + 1, INSN_COUNT); later < INSN_ROWS; ++later) {
      if (same_mnemonic(INSN_TABLE[row].mnemonic, INSN_TABLE[later].mnemonic)) {
        // For example syscall links 100 to 232 and jalr links 51 to 240, and both chains end
        // there. jalr31 at row 50 is a different name and has no link.
        next[row] = static_cast<int16_t>(later);
        // Only the nearest form is recorded. If a mnemonic had a third one, it would be linked
        // from the second.
        break;
      }
    }
  }
  return next;
}();


// The lowest row with the key, or -1.
int find_key(uint64_t key) {
  // The slot is computed with the very multiplier the index was built with. Only default rows are
  // entered, so the answer is below INSN_COUNT or -1.
  return find_in(ROW_INDEX.index, ROW_KEYS.data(), 0, key, slot_for(key, ROW_INDEX.multiplier));
}

}  // namespace

// Points at INSN_ROWS rows in row-number order. The table is a compile-time constant, so it is
// already in place when the encoder works out its row plans during start-up, whichever source file
// is initialised first.
const InsnEntry* insn_rows() { return INSN_TABLE.data(); }

namespace {

// Whether the word of a row is a branch or a jump, whose next word stands
// in its delay slot: a row with a branch displacement or a jump target for
// an operand, or a jump through a register (jr, jalr: SPECIAL, the function
// 001000 or 001001).
consteval bool transfers_control(const InsnEntry& row) {
  // Only the operands in use are examined. This covers the conditional branches, j and jal in one
  // test, whatever their opcodes.
  for (int i = 0; i < row.operand_count; ++i) {
    if (row.operand_kind[i] == OP_RELATIVE || row.operand_kind[i] == OP_TARGET) return true;
  }
  // The length is given as 32, so the view covers exactly the pattern's characters and needs no
  // terminator.
  const std::string_view pattern(row.pattern, 32);
  // Characters 26 to 30 are bits 5 to 1 of the word. Leaving out the last one accepts both 001000
  // (jr) and 001001 (jalr), while syscall and break, with 001100 and 001101, do not match. eret
  // begins with 010000 and has no such operand, so it is not counted.
  return pattern.substr(0, 6) == "000000" && pattern.substr(26, 5) == "00100";
}

// Covers the extended rows as well, so the one-register jalr at row 240 is marked just like the
// default one at row 51.
constexpr std::array<bool, INSN_ROWS> DELAY_SLOT = []() consteval {
  std::array<bool, INSN_ROWS> slot{};
  for (int row = 0; row < INSN_ROWS; ++row) slot[row] = transfers_control(INSN_TABLE[row]);
  return slot;
}();

}  // namespace

// The range test comes first because the encoder passes on the result of a name lookup unchecked,
// and that is -1 for a word that is no mnemonic. Such a word answers false.
bool insn_has_delay_slot(int row) { return row >= 0 && row < INSN_ROWS && DELAY_SLOT[row]; }

// Takes a NUL-terminated word and compares its bytes as they stand, so "ADD" does not match "add".
// Extended names are not in this index and give -1 as well.
int find_insn(const char* text) {
  bool fits = false;
  uint64_t key = pack_key(text, &fits);
  // Without this, a word of eight or more characters would go on as the key 0.
  if (!fits) return -1;
  return find_key(key);
}

// Answers only for names the default language lacks: "add.s" gives row 154, but "jalr" gives -1
// although row 240 carries that name. Callers therefore ask find_insn first, as the encoder's
// statement_row does.
int find_extended_insn(const char* text) {
  bool fits = false;
  const LongKey key = pack_long_key(text, &fits);
  // The empty key stands for rows that are not found by name, so an empty word is turned away
  // before any probing.
  if (!fits || key == LongKey{}) return -1;
  return find_in(EXTENDED_INDEX, EXTENDED_KEYS.data(), INSN_COUNT, key, extended_slot(key));
}

// Starts at the row the name lookup gave and follows the links until the operand count fits. For
// syscall, row 100 with no operands, this gives 232 in the extended language and -1 in the default
// one, where only the row itself is tried. The encoder reports that -1 as too few parameters.
int insn_form(int row, int count, bool extended) {
  for (int form = row; form != NO_ROW; form = extended ? NEXT_FORM[form] : NO_ROW) {
    if (INSN_TABLE[form].operand_count == count) return form;
  }
  return -1;
}

// The language is tested first, so the links are read only when they may be used. The row is not
// range-checked and must be a valid one. The encoder asks this to avoid reading the line ahead
// when there is nothing to choose.
bool insn_has_forms(int row, bool extended) { return extended && NEXT_FORM[row] != NO_ROW; }

// Tells the encoder how many operand tokens to read before a further one counts as too many. For
// teq, with forms of three and two operands, it is 3, so a line with two is read to its end and
// insn_form then picks row 234.
int insn_most_operands(int row, bool extended) {
  int most = 0;
  // The whole chain is walked, since nothing orders the forms by their operand counts.
  for (int form = row; form != NO_ROW; form = extended ? NEXT_FORM[form] : NO_ROW) {
    most = std::max(most, static_cast<int>(INSN_TABLE[form].operand_count));
  }
  return most;
}

// Gives the same row as find_insn for a word that stands inside a longer text without a
// terminator. Eight bytes are read whatever the length, so text must have that many readable from
// its first character.
int find_insn_word(const char* text, size_t length) {
  // The upper limit matches the keys, which hold 7 characters, and it also keeps the mask below
  // valid: at length 8 the shift would be by 64 bits, which is undefined.
  if (length == 0 || length > 7) return -1;
  uint64_t key;
  // Copying loads all eight bytes at once from any address, where reading through a cast pointer
  // would require alignment.
  std::memcpy(&key, text, 8);
  // pack_key puts the first character in the lowest byte, which is how a little-endian load
  // arrives, so a big-endian one is turned round before the mask is applied.
  if constexpr (std::endian::native == std::endian::big) key = __builtin_bswap64(key);
  // Clears whatever follows the word. With length 3 the mask is 0xFFFFFF, so "add" followed by a
  // blank and operands comes down to 0x646461, the key pack_key gives for "add" alone.
  key &= (uint64_t{1} << (8 * length)) - 1;
  return find_key(key);
}

