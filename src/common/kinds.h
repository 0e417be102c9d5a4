// The classification of a statement's first word and the kinds of operand.
#pragma once

#include <cstdint>

enum StatementKind : int16_t {
  SK_UNKNOWN = 0,
  SK_LABEL = 20,
  SK_EQU = 21,
  SK_INSTRUCTION = 24,
  SK_BYTE = 25,
  SK_HWORD = 26,
  SK_WORD = 27,
  SK_ORG = 29,
  SK_ALIGN2 = 30,
  SK_ALIGN4 = 31,
  SK_ALIGN8 = 32,
  SK_WANTSIZE = 33,
  SK_BLOCK = 34,
  SK_FILE = 35,
  SK_NOCHANGEBYTES = 36,
  SK_CHANGEBYTES = 37,
  SK_INCLUDE = 38,
  SK_V64HEADER = 39,
  SK_ROMNAME = 40,
  SK_ROMID = 41,
  SK_MANUFACTURER = 42,
  SK_ROMCOUNTRY = 43,
  // A pseudo-instruction of the extended language: one or two table
  // instructions.
  SK_PSEUDO = 44,
};

enum OperandKind : uint8_t {
  OP_NONE = 0,
  OP_REGISTER = 1,
  OP_RELATIVE = 2,
  OP_IMMEDIATE = 3,
  OP_CODE20 = 4,
  OP_UNSIGNED16 = 5,
  OP_SHIFT = 6,
  OP_TARGET = 7,
  OP_BASE_OFFSET = 8,
  OP_CODE10 = 9,
  OP_CODE25 = 10,
  OP_ADDRESS = 11,
  // Any 32-bit value (the address of .org in the extended language).
  OP_VALUE = 12,
  // A floating-point register: read as a register, and with the extended
  // language also written f0..f31.
  OP_FPU_REGISTER = 13,
};
