// The peer tool's comparison of every file under one folder (recursively),
// through its library's Dolos class: prints the number of files and pairs it
// compared, and with --pairs every pair it found with its similarity.
// Run only by the benchmarks (compare_bench.py, classroom/evaluate.py), from
// the scratch folder compare_bench.py installs into.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { Dolos } from '@dodona/dolos-lib';

const folder = process.argv[2];
const withPairs = process.argv.includes('--pairs');
const files = readdirSync(folder, { recursive: true })
  .filter((name) => name.endsWith('.py'))
  .sort()
  .map((name) => join(folder, name));
const dolos = new Dolos({ language: 'python' });
const report = await dolos.analyzePaths(files);
const pairs = report.allPairs();
let highest = 0;
for (const pair of pairs) highest = Math.max(highest, pair.similarity);
const result = { files: files.length, pairs: pairs.length, highest };
if (withPairs) {
  result.similarities = pairs.map((pair) => ({
    a: pair.leftFile.path,
    b: pair.rightFile.path,
    similarity: pair.similarity,
  }));
}
console.log(JSON.stringify(result));
