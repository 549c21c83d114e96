// Calls, dynamic scoping, closures as values, recursion and callbacks.
function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
System.print('fib', fib(15));
let shared = 'outer';
function readShared() { return shared; }
function shadow() { let shared = 'inner'; return readShared(); }
System.print('dynamic', readShared(), shadow());
function setGlobal() { made = 'made in call'; }
setGlobal();
System.print('made', typeof made);
counter = 0;
function bump() { counter++; counter += 1; }
bump(); bump();
System.print('counter', counter);
let double = (v) => v * 2;
let square = function (v) { return v * v; };
System.print(double(4), square(5), [1, 2, 3].map(double), [1, 2, 3, 4].filter((v) => v % 2 == 0));
System.print([3, 1, 2].sort((a, b) => a - b), [3, 1, 2].sort((a, b) => b - a), ['b', 'a'].sort());
System.print([1, 2, 3].reduce((acc, v) => acc + v, 0), [1, 2, 3].indexOf(2), [1, 2, 3].join('-'));
function many(a, b, c, d, e, f) { return [a, b, c, d, e, f]; }
System.print(many(1, 2, 3, 4, 5, 6), many(1), many());
function argsMoved(list) { list.push(9); return list; }
let keep = [1];
System.print(argsMoved(keep), keep);
function redefine() { return 'first'; }
let before = redefine();
function redefine() { return 'second'; }
System.print(before, redefine());
function callByName(name) { return name; }
System.print(['x', 'y'].map('callByName'));
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1); }
System.print('depth', depth(100));
function tooDeep(n) { return tooDeep(n + 1); }
try { tooDeep(0); } catch (e) { System.print('caught', e); }
let list = [];
for (let i = 0; i < 20; i++) list.push((i * 7919) % 23);
list.sort((a, b) => a - b);
System.print(list);
let words = 'the quick brown fox'.split(' ');
System.print(words.length, words[2].toUpperCase(), 'abc'.indexOf('c'), 'abcdef'.substring(1, 3), 'x'.repeat(3));
r = fib(10);
