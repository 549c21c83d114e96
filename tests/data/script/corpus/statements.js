// Every statement kind, with the output going through System.print.
var a = 1;
let b = 2;
const c = a + b;
System.print('decl', a, b, c);
{
  let inner = 10;
  System.print('block', inner);
}
System.print('after block', typeof inner);
if (a > b) System.print('if'); else System.print('else');
if (a < b) { System.print('then'); }
let n = 0;
while (n < 5) { n++; if (n == 2) continue; if (n == 4) break; System.print('while', n); }
do { n--; System.print('do', n); } while (n > 2);
for (let i = 0; i < 6; i++) {
  if (i % 2) continue;
  if (i > 4) break;
  System.print('for', i);
}
for (;;) { n++; if (n > 8) break; }
System.print('n', n);
for (const v of [3, 'x', [1, 2], {k: 1}]) System.print('of', v);
for (const ch of 'aé日') System.print('char', ch);
function add(p, q) { return p + q; }
function none(p) { if (p) return; }
System.print('fn', add(2, 3), add('a', 1), add(1), none(1), none(0));
switch (c) {
  case 1: System.print('one');
  case 3: System.print('three');
  case 4: System.print('four (fall through)'); break;
  default: System.print('default');
}
switch ('z') { case 'a': System.print('a'); default: System.print('default'); case 'b': System.print('b after default'); }
try { throw 'boom'; } catch (e) { System.print('caught', e); } finally { System.print('finally'); }
try { try { throw {code: 7}; } finally { System.print('inner finally'); } } catch (e) { System.print('outer', e.code); }
function tf() { try { return 1; } finally { System.print('finally on return'); } }
System.print('tf', tf());
try { undefinedFunction(1); System.print('host call went on'); } catch (e) { System.print('no', e); }
class Animal {
  constructor(name) { this.name = name; this.legs = 4; }
  describe() { return this.name + ' has ' + this.legs + ' legs'; }
}
let dog = new Animal('dog');
System.print(dog.name, dog.legs, dog.__class);
function loopReturn() { for (let i = 0; ; i++) { if (i == 3) return i * 10; } }
System.print('loopReturn', loopReturn());
function sw(x) { switch (x) { case 1: return 'one'; default: return 'other'; } }
System.print(sw(1), sw(2));
let w = 0;
while (true) { w++; switch (w) { case 2: continue; case 5: break; } if (w > 6) break; }
System.print('w', w);
r = 'done';
