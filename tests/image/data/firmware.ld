/* The firmware of firmware.s (which says how the fixtures were made). A bootloader owns
   0x08000000-0x080001FF; the firmware starts above it, so the ELF header and the program headers
   fit below it and the linker puts them in the first loadable segment. */
MEMORY
{
    FLASH (rx) : ORIGIN = 0x08000200, LENGTH = 0x1000
    RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 0x1000
}
ENTRY(reset)
SECTIONS
{
    .isr_vector : { KEEP(*(.isr_vector)) } > FLASH
    .text : { *(.text*) } > FLASH
    .rodata : { *(.rodata*) } > FLASH
    .data : { *(.data*) } > RAM AT > FLASH
    .bss : { *(.bss*) } > RAM
    .retained (NOLOAD) : { *(.retained) } > RAM
}
