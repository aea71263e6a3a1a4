// The assembly entry of a .COM image, _start (main.cpp is the C++ side).
// DOS loads the image at offset 100h of one segment that CS, DS, ES and SS
// all name. The entry checks that the image, its zeroed data and its stack
// fit the memory DOS gave, sets the stack, zeroes the data and calls
// dosStart. Short of memory it says so on standard error, which is the
// screen whatever standard output was sent to, and ends with 8 (DOS's
// "insufficient memory"). It is plain 16-bit code; the call is a
// 32-bit one because the compiled code returns with 32-bit returns.
asm(R"(
        .pushsection .text.start, "ax"
        .code16
        .globl _start
_start:
        cld
        movw    %cs, %ax
        movw    0x02, %bx
        subw    %ax, %bx
        cmpw    $__image_paragraphs, %bx
        jb      1f
        movl    $__stack_top, %esp
        xorl    %ebp, %ebp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dosStart
1:
        movb    $0x40, %ah
        movw    $2, %bx
        movw    $3f-2f, %cx
        movw    $2f, %dx
        int     $0x21
        movw    $0x4C08, %ax
        int     $0x21
2:
        .ascii  "Not enough memory\r\n"
3:
        .code16gcc
        .popsection
)");
