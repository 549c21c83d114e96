// An exception ends the run: its text and the output before it are kept.
System.print('start');
let a = [1, 2];
a.push(3);
System.print(a);
function thrower(v) { if (v > 2) throw 'too big: ' + v; return v; }
for (let i = 0; i < 5; i++) System.print('line', i, thrower(i));
System.print('never');
