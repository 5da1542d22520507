@ A small Cortex-M firmware for the ELF tests: a vector table, code and constants in flash,
@ initialised data that runs in RAM and is loaded from flash, zeroed data (.bss) and data kept
@ over a reset (a NOLOAD section). The fixtures beside it were made from it once with
@ binutils-arm-none-eabi 2.40, in this folder:
@   arm-none-eabi-as -mcpu=cortex-m0 -o firmware.o firmware.s
@   arm-none-eabi-ld -T firmware.ld -o firmware.elf firmware.o
@   cp firmware.elf firmware_no_phdrs.elf
@   printf '\0\0\0\0' | dd of=firmware_no_phdrs.elf bs=1 seek=28 conv=notrunc   (e_phoff)
@   printf '\0\0' | dd of=firmware_no_phdrs.elf bs=1 seek=44 conv=notrunc       (e_phnum)
@   head -c 4100 firmware.elf > firmware_cut.elf
@ firmware.elf has the ELF header and the program headers in its first loadable segment, at
@ 0x08000000, below the flash the firmware starts at. arm-none-eabi-objcopy -O ihex makes of it
@ the bytes below at 0x08000200-0x08000224 (.data at 0x0800021D), start 0x08000209.
    .syntax unified
    .thumb

    .section .isr_vector, "a"
    .word 0x20001000            @ initial stack pointer
    .word reset + 1             @ reset handler

    .text
    .global reset
    .thumb_func
reset:
    ldr r0, =counter
    ldr r1, [r0]
    adds r1, r1, #1
    str r1, [r0]
    b reset

    .section .rodata
    .ascii "kelvo"

    .data
counter:
    .word 0x11223344, 0x55667788

    .bss
zeroed:
    .space 64

    .section .retained, "aw", %progbits
kept:
    .word 0xDEADBEEF
