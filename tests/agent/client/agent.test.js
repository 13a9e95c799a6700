// orvant mcp driven by the official MCP client, as an agent's client drives it.
// QUEMBRA_ORVANT names the built program and ARCHICAD_SIM_EXE the Archicad
// stand-in, which the test starts on the first port of the scan range.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { LoggingMessageNotificationSchema } from '@modelcontextprotocol/sdk/types.js';
import Ajv from 'ajv';

const ORVANT = process.env.QUEMBRA_ORVANT;
const SIMULATOR = process.env.ARCHICAD_SIM_EXE;
const FIRST_PORT = 19723;
const PATIENCE_MS = 120000;
const TOOL_NAMES = ['archicad_instances', 'project_options', 'quembra_help', 'run_quembra', 'site_analysis',
  'shadow_diagrams', 'shadow_plans', 'sun_views'];

const scratch = mkdtempSync(join(tmpdir(), 'orvant-agent-client-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

async function eventually(condition, what) {
  const deadline = Date.now() + PATIENCE_MS;
  while (!(await condition())) {
    if (Date.now() > deadline) assert.fail(`gave up waiting: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// A client on a fresh server, with every log message and client error kept.
async function connect() {
  const transport = new StdioClientTransport({
    command: ORVANT,
    args: ['mcp'],
    env: { ...process.env, HOME: mkdtempSync(join(scratch, 'home-')), ORVANT_TEST_TIME_SCALE: '0.05' },
    stderr: 'pipe',
  });
  const client = new Client({ name: 'quembra-client-test', version: '1.0.0' });
  const logs = [];
  const errors = [];
  client.setNotificationHandler(LoggingMessageNotificationSchema, (note) => logs.push(note.params));
  client.onerror = (error) => errors.push(error);
  transport.stderr.on('data', () => {});
  // The client hands the version it settled on to a transport that takes it.
  let version = null;
  transport.setProtocolVersion = (chosen) => { version = chosen; };
  await client.connect(transport);
  // Every message as it arrives: the client hands notifications on a tick later
  // than answers, so progress that shares a read with its answer never reaches
  // onprogress.
  const received = [];
  const deliver = transport.onmessage;
  transport.onmessage = (message, extra) => {
    received.push(message);
    deliver(message, extra);
  };
  return { client, transport, logs, errors, version, received, process: transport._process };
}

// Runs `body` with a fresh client, closing it however the body ends.
async function withClient(body) {
  const connected = await connect();
  try {
    await body(connected);
  } finally {
    await connected.client.close();
  }
}

// The processes whose parent is `pid`, from /proc.
function childrenOf(pid) {
  const children = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(ppid) === pid && state !== 'Z') children.push(Number(name));
  }
  return children;
}

function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch { return false; }
}

async function protocolError(promise) {
  try {
    await promise;
  } catch (error) {
    return { code: error.code, message: error.message.replace(/^MCP error -?\d+: /, '') };
  }
  return null;
}

const firstLine = (result) => result.content[0].text.split('\n')[0];

async function startSimulator() {
  const sim = spawn(SIMULATOR, ['--port', String(FIRST_PORT), '--sandbox', mkdtempSync(join(scratch, 'sim-'))],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  sim.stdout.on('data', (chunk) => { said += chunk; });
  await eventually(() => said.includes('listening') || sim.exitCode !== null, 'the simulator to listen');
  assert.ok(said.includes('listening'), 'the simulator did not start');
  return sim;
}

// Stops the simulator, failing on any schema finding it made since it started.
async function stopSimulator(sim) {
  const answer = await fetch(`http://127.0.0.1:${FIRST_PORT}/__sim/findings`);
  const { findings } = await answer.json();
  sim.kill();
  assert.deepEqual(findings, [], 'the simulator found requests or answers off their schemas');
}

async function simulatorFault(fault) {
  const answer = await fetch(`http://127.0.0.1:${FIRST_PORT}/__sim/faults`, { method: 'POST', body: JSON.stringify(fault) });
  assert.equal(answer.status, 200);
}

test('connects, lists the tools and agrees with a schema checker', async () => withClient(async ({ client, version }) => {
  assert.deepEqual(client.getServerVersion(), { name: 'Quembra', version: '0.0.1' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false }, logging: {} });
  assert.match(client.getInstructions(), /^Quembra /);
  assert.equal(version, '2025-11-25');

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), TOOL_NAMES);
  const ajv = new Ajv({ allowUnionTypes: true });
  const schemas = Object.fromEntries(tools.map((tool) => [tool.name, ajv.compile(tool.inputSchema)]));

  // Port 1 answers nothing, so every call that is taken ends at once.
  const table = [
    ['shadow_diagrams', { colour: 'red' }],
    ['shadow_diagrams', { year: 1899, port: 1 }],
    ['shadow_diagrams', { year: 2200, port: 1 }],
    ['shadow_diagrams', { dates: [], port: 1 }],
    ['shadow_diagrams', { sources: { EXISTING: 'Buildings' }, port: 1 }],
    ['site_analysis', { address: 'ab', port: 1 }],
    ['site_analysis', { address: '12 Test St', port: 1, model_radius_m: 0 }],
    ['site_analysis', { address: '12 Test St', port: 1, anchor: 'site' }],
    ['sun_views', { port: 1, day: null }],
    ['sun_views', { port: 1, scale: 0 }],
    ['sun_views', { port: 1, sheets: 'three' }],
    ['sun_views', { port: 5.5 }],
    ['shadow_plans', { port: 1, shadow_pen: -1 }],
    ['shadow_plans', { port: 1, hours: [9, 12] }],
    ['project_options', { port: '19723' }],
    ['project_options', { port: 1 }],
    ['quembra_help', { command: 5 }],
    ['quembra_help', { command: 'rulesets' }],
    ['run_quembra', { args: [] }],
    ['run_quembra', { args: ['rulesets'] }],
    ['archicad_instances', { x: 1 }],
  ];
  for (const [name, args] of table) {
    const valid = schemas[name](args);
    const refused = await protocolError(client.callTool({ name, arguments: args }));
    assert.equal(refused === null, valid, `${name} ${JSON.stringify(args)}: ajv ${valid}, server ${JSON.stringify(refused)}`);
    if (refused) assert.equal(refused.code, -32602);
  }
}));

test('refusals name the fault', async () => withClient(async ({ client }) => {
  const cases = [
    ['shadow_diagrams', { colour: 'red' }, /^colour: /],
    ['run_quembra', { args: ['mcp'] }, /^run_quembra cannot start another agent server$/],
    ['shadow_diagrams', { sources: { EXISTING: [] } }, /^row 'EXISTING' names no layers$/],
    ['shadow_diagrams', { sources: { 'A=B': ['x'] } }, /^a legend row's name is a short word, not 'A=B'$/],
    ['shadow_diagrams', { year: 1899 }, /^year: /],
    ['sun_views', { day: 'someday' }, /^not a day: 'someday' \(winter, equinox, summer, or MM-DD\)$/],
  ];
  for (const [name, args, message] of cases) {
    const refused = await protocolError(client.callTool({ name, arguments: args }));
    assert.equal(refused?.code, -32602, name);
    assert.match(refused.message, message);
  }
}));

test('every tool answers, with no Archicad and then with one', async () => withClient(async ({ client }) => {
  const none = await client.callTool({ name: 'archicad_instances', arguments: {} });
  assert.equal(none.isError, false);
  assert.match(none.content[0].text, /^No Archicad is answering on any port \(19723 to 19742\)\./);
  assert.deepEqual(none.structuredContent, { instances: [] });

  const nothing = await client.callTool({ name: 'project_options', arguments: { port: 19742 } });
  assert.equal(nothing.isError, true);
  assert.match(nothing.content[0].text, /^Nothing answered on port 19742: /);

  const help = await client.callTool({ name: 'quembra_help', arguments: { command: '' } });
  assert.equal(firstLine(help), 'orvant --help');

  const lines = [
    ['shadow_diagrams', {}, 'orvant shadows --timezone Australia/Sydney --port 19723 --timeout 1800 --export native '
      + '--draw --sheet --shadow-date 06-21'],
    ['site_analysis', { address: '12 Test St', future: true, model_radius_m: 800 }, 'orvant site --port 19723 '
      + '--timeout 1800 --context --site --summary --model-radius 800 --future -- 12 Test St'],
    ['site_analysis', { address: '--keep-location' }, 'orvant site --port 19723 --timeout 1800 --context --site '
      + '--summary -- --keep-location'],
    ['shadow_plans', { label: '--help' }, 'orvant shadow-plans --timezone Australia/Sydney --port 19723 --timeout '
      + '1800 --shadow-date 06-21 --label=--help'],
    ['shadow_plans', { dates: ['equinox', '12-21'], label: 'Existing' }, 'orvant shadow-plans --timezone '
      + 'Australia/Sydney --port 19723 --timeout 1800 --shadow-date 09-21,12-21 --label Existing'],
  ];
  for (const [name, args, line] of lines) {
    const answer = await client.callTool({ name, arguments: args });
    assert.equal(firstLine(answer), line);
  }

  const sim = await startSimulator();
  try {
    const found = await client.callTool({ name: 'archicad_instances', arguments: {} });
    assert.equal(found.isError, false);
    assert.match(found.content[0].text, /^port 19723: /);
    assert.equal(found.structuredContent.instances[0].port, FIRST_PORT);
    const options = await client.callTool({ name: 'project_options', arguments: {} });
    assert.equal(options.isError, false, options.content[0].text);
    assert.match(options.content[0].text, /^project: /);
    assert.ok(options.structuredContent.layers.length > 0);
    await stopSimulator(sim);
  } finally {
    sim.kill();
  }
}));

test('a run streams its lines as progress, and the level silences only the log', async () => withClient(async ({ client, logs, received }) => {
  const progressSent = () => received.filter((m) => m.method === 'notifications/progress').map((m) => m.params);
  const heard = [];
  const result = await client.callTool({ name: 'run_quembra', arguments: { args: ['rulesets'] } }, undefined,
    { onprogress: (p) => heard.push(p) });
  const lines = result.content[0].text.split('\n').slice(3);
  assert.ok(lines.length > 0);
  assert.deepEqual(result.structuredContent, { exit_code: 0, lines: lines.length, stopped: false });
  const sent = progressSent();
  assert.deepEqual(sent.map((p) => p.progress), lines.map((_, k) => k + 1));
  assert.deepEqual(sent.map((p) => p.message), lines);
  assert.deepEqual(heard, sent.slice(0, heard.length).map(({ progressToken, ...rest }) => rest));
  await eventually(() => logs.length === lines.length, 'every line as a log message');
  assert.deepEqual(logs.map((l) => l.data), lines);

  await client.setLoggingLevel('error');
  const before = received.length;
  await client.callTool({ name: 'run_quembra', arguments: { args: ['rulesets'] } }, undefined,
    { onprogress: () => {} });
  const later = received.slice(before);
  assert.equal(later.filter((m) => m.method === 'notifications/progress').length, lines.length);
  assert.equal(later.filter((m) => m.method === 'notifications/message').length, 0);
  assert.equal(logs.length, lines.length);
}));

// A model that is a pipe nobody writes holds a run until it is stopped.
function heldRun(client, signal, onprogress) {
  const fifo = join(mkdtempSync(join(scratch, 'held-')), 'held.ifc');
  const made = spawn('mkfifo', [fifo]);
  return new Promise((resolve) => made.on('exit', resolve)).then(() => client.callTool(
    { name: 'run_quembra', arguments: { args: ['run', fifo, '-z', 'Australia/Sydney'] } }, undefined,
    { onprogress, signal, timeout: PATIENCE_MS }));
}

test('a long run answers pings, and an aborted call is never answered and its child goes', async () => withClient(async ({ client, process: server, errors }) => {
  const abort = new AbortController();
  let started = false;
  const run = heldRun(client, abort.signal, () => { started = true; });
  await eventually(() => started, 'the first progress');
  await client.ping();
  const children = childrenOf(server.pid);
  assert.equal(children.length, 1);
  abort.abort();
  await assert.rejects(run);
  await eventually(() => !children.some(alive), 'the child to end');
  await client.ping();
  // Progress the server sent before it read the cancellation may still arrive,
  // and the client, having forgotten the token, says so; anything else is a fault.
  const inFlight = /^Received a progress notification for an unknown token: .*"progressToken":\d+\}\}$/s;
  assert.deepEqual(errors.filter((error) => !inFlight.test(error.message)), []);
}));

test('close ends an idle server at once, and a busy one without leaving a child', async () => {
  const idle = await connect();
  await idle.client.close();
  assert.equal(idle.process.exitCode, 0);
  assert.equal(idle.process.signalCode, null);

  const busy = await connect();
  let started = false;
  const run = heldRun(busy.client, undefined, () => { started = true; });
  await eventually(() => started, 'the first progress');
  const children = childrenOf(busy.process.pid);
  assert.equal(children.length, 1);
  await busy.client.close();
  await run.catch(() => {});
  await eventually(() => !children.some(alive), 'the child to end');
});
