; selfcheck_cart.asm: selfcheck.asm as a cartridge image that a console's
; boot code accepts. The boot code checks two checksum words in the header,
; computed over the 1 MiB of the image from offset $1000; quillon fills them
; when run with --checksum, which needs the header and an image of at least
; $101000 bytes:
;
;   quillon --checksum selfcheck_cart.asm selfcheck.z64

        .include "selfcheck.asm"
        .wantsize $101000           ; 4 KiB of boot area and 1 MiB checked
