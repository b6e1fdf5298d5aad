# The smallest program a PE image needs: an entry point that returns.
.text
.globl _start
_start:
  xorl %eax, %eax
  ret
