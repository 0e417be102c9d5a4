/* The fixed section layout of quillon --syntax gnu, for GNU ld:
 *   mips-linux-gnu-ld -T gnu-sections.ld -Ttext=ORIGIN -o prog.elf prog.o
 * .text first at the origin (-Ttext moves it; 0x80000400 without), then
 * .rodata, .data, every other allocated section by name, and .bss last,
 * outside the image. The rules it gives are written out in
 * docs/gnu-sections.md. */
OUTPUT_ARCH(mips)
SECTIONS
{
  /* ". = ." keeps .text, and with it the origin, when it is empty. */
  .text 0x80000400 : { . = .; *(.text) *(SORT_BY_NAME(.text.*)) }
  .rodata : { *(.rodata) *(SORT_BY_NAME(.rodata.*)) }
  .data : { *(.data) *(SORT_BY_NAME(.data.*)) }
  /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.MIPS.options) *(.pdr)
                *(.gnu.attributes) *(.comment) *(.note.*) *(.mdebug.*) }
  /* Every other allocated section, by name; the patterns match every name
     but .bss and .bss.*, which go to .bss below. */
  .other : { INPUT_SECTION_FLAGS (SHF_ALLOC)
             *(SORT_BY_NAME([!.]*) SORT_BY_NAME(.[!b]*) SORT_BY_NAME(.b)
               SORT_BY_NAME(.b[!s]*) SORT_BY_NAME(.bs) SORT_BY_NAME(.bs[!s]*)
               SORT_BY_NAME(.bss[!.]*)) }
  .bss (NOLOAD) : { *(.bss) *(SORT_BY_NAME(.bss.*)) *(COMMON) }
}
