// ctest's entry: runs the client test with node --test, or skips (exit 77) with
// the reason when the client's packages are not installed (npm ci here).
import { existsSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
if (!existsSync(join(here, 'node_modules', '@modelcontextprotocol', 'sdk'))) {
  console.log(`skipped: the MCP client is not installed; run npm ci in ${here}`);
  process.exit(77);
}
const run = spawnSync(process.execPath, ['--test', '--test-concurrency=1', join(here, 'agent.test.js')],
  { stdio: 'inherit', cwd: here });
process.exit(run.status ?? 1);
