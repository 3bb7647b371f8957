// The peer tool's comparison of every file in one folder, through its
// library's Dolos class: prints the number of files and pairs it compared.
// Run only by compare_bench.py, from the scratch folder it installs into.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { Dolos } from '@dodona/dolos-lib';

const folder = process.argv[2];
const files = readdirSync(folder)
  .filter((name) => name.endsWith('.py'))
  .sort()
  .map((name) => join(folder, name));
const dolos = new Dolos({ language: 'python' });
const report = await dolos.analyzePaths(files);
const pairs = report.allPairs();
let highest = 0;
for (const pair of pairs) highest = Math.max(highest, pair.similarity);
console.log(JSON.stringify({ files: files.length, pairs: pairs.length, highest }));
