// Comparators and callbacks that bind names, read earlier calls' names,
// throw, nest, and take the other argument forms.
let calls = 0;
let list = [5, 3, 9, 1, 7, 3];
System.print(list.sort((a, b) => { let t = a - b; calls++; return t; }), calls > 0);
System.print(list.sort((a, b) => { System.print('seen', typeof seen); seen = 1; return b - a; }));
System.print(list.sort(function (a, a) { return a; }));
System.print(list.sort((a, b, c) => typeof c == 'undefined' ? a - b : 0));
System.print(list.sort((a) => -1), list.sort(() => 1));
System.print([[3, 1], [2, 2], [1, 3]].sort((p, q) => p.sort((m, n) => n - m)[0] - q.sort((m, n) => n - m)[0]));
function byLength(a, b) { return a.length - b.length; }
System.print(['ccc', 'a', 'bb'].sort('byLength'), ['ccc', 'a', 'bb'].sort(byLength));
System.print(['b', 'a'].sort(5), [2, 1].sort(null));
try { [3, 2, 1].sort((a, b) => { if (a == 1) throw 'stop at ' + b; return a - b; }); } catch (e) { System.print('caught', e); }
System.print('after throw', typeof a, typeof t);
let outer = 'kept';
[2, 1].sort((a, b) => { outer = 'changed'; return a - b; });
System.print(outer);
function deep(n) { return n == 0 ? [2, 1].sort((a, b) => a - b) : deep(n - 1); }
System.print(deep(10));
function tooDeep(n) { return [2, 1].sort((a, b) => tooDeep(n + 1)); }
try { tooDeep(0); } catch (e) { System.print('deep', e); }
System.print([1, 2, 3].map((v, i) => v * 10 + i), [4, 5].forEach((v) => System.print('each', v)));
r = list;
