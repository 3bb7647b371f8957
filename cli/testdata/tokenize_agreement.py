# Valid Python 3.11 that exercises the scanner's corners; tokenize must agree.
import os, sys
from typing import *

x = 0x_1F + 0o17 + 0B1_0 + 1_000 + 1.5e-3j + .5 + 1. + 1.e5 + 0 + 00 + 1E+5J
y = x if x else ...
z = [a for a in range(10) if (b := a ** 2) >= 4]
w = x.real.__class__; v = 1 .real
def f(a: int, *args, b=-1, **kw) -> 'str':
    a **= 2; a //= 3; a <<= 1; a >>= 1; a @= a; a ^= 1; a |= 2; a &= 3; a %= 4
    return a != b and a == b or not a <= b < a > b >= a
s = 'a\'b' + "it's" + rb'\x00' + Rb"x" + f'{x!r:>{y}}' + u'u' + Br'''x
y''' + """doc "" string""" + 'con\
tinued'
t = (1 +\
     2)
r = 3
été = 变量 = ｘｙ = é = x٠ = 1
match = case = type = _ = print
async def g():
    await g()
    yield from g()
lambda: (yield)

class C(object): pass
m = {1: 2, **{}}[1]; n = ~-+x; o = x@x
