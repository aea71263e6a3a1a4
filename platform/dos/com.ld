/* A .COM image: one segment, loaded at offset 100h behind the PSP. Code,
   constants and data are the file; the zeroed data and the stack follow it
   in memory. Everything must end below 64 KiB. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 16384;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    __stack_bottom = .;
    . = . + STACK_SIZE;
    __stack_top = .;
    __image_paragraphs = (__stack_top + 15) / 16;

    /DISCARD/ : {
        *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.ctors) *(.dtors) *(.got*) *(.plt*)
    }
}

ASSERT(__image_end <= 0xFF00, "the image does not fit a .COM file")
ASSERT(__stack_top <= 0xFFF0, "code, data and stack do not fit one 64 KiB segment")
