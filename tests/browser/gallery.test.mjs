// Opens the pages that make_pages writes in headless Chromium, with the content-delivery network served from
// loopback over HTTPS, and checks what a visitor would see.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const modules = join(here, 'node_modules');
const cdnFiles = {
  '/ajax/libs/jquery/3.7.1/jquery.min.js': join(modules, 'jquery/dist/jquery.min.js'),
  '/ajax/libs/magnific-popup.js/1.2.0/jquery.magnific-popup.min.js':
    join(modules, 'magnific-popup/dist/jquery.magnific-popup.min.js'),
  '/ajax/libs/magnific-popup.js/1.2.0/magnific-popup.min.css': join(modules, 'magnific-popup/dist/magnific-popup.css'),
};

let work, made, server, browser;
const served = [];

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'mirevo-browser-'));
  made = JSON.parse(execFileSync(process.env.MAKE_PAGES, [work], { encoding: 'utf8' }));

  // A certificate for the test alone; Chromium is told to trust exactly this key.
  const key = join(work, 'key.pem');
  const cert = join(work, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj',
    '/CN=cdnjs.cloudflare.com', '-keyout', key, '-out', cert], { stdio: 'ignore' });
  const spki = createHash('sha256')
    .update(execFileSync('sh', ['-c', `openssl x509 -in '${cert}' -pubkey -noout | openssl pkey -pubin -outform der`]))
    .digest('base64');

  server = createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => {
    const file = cdnFiles[new URL(req.url, 'https://x').pathname];
    served.push(req.url);
    if (!file) {
      res.writeHead(404).end();
      return;
    }
    // The real network sends this header; the integrity check of a cross-origin script needs it.
    res.writeHead(200, {
      'Content-Type': file.endsWith('.css') ? 'text/css' : 'application/javascript',
      'Access-Control-Allow-Origin': '*',
    });
    res.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--no-first-run', '--disable-quic',
      `--host-resolver-rules=MAP cdnjs.cloudflare.com 127.0.0.1:${server.address().port}`,
      `--ignore-certificate-errors-spki-list=${spki}`],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function open(mode) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const problems = [];
  page.on('dialog', (d) => { problems.push(`dialog: ${d.message()}`); d.dismiss(); });
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  await page.goto(pathToFileURL(made.pages[mode]).href, { waitUntil: 'load' });
  return { context, page, problems };
}

// Every thumbnail is one loaded image at the size of the settings, with its file name as alternative text.
async function checkThumbnails(page) {
  const images = await page.$$eval('img', (all) => all.map((i) => ({
    loaded: i.complete && i.naturalWidth > 0, width: i.clientWidth, height: i.clientHeight, alt: i.alt,
  })));
  assert.equal(images.length, made.names.length);
  images.forEach((image, n) => {
    assert.ok(image.loaded, `image ${n} (${made.names[n]}) did not load`);
    assert.equal(image.width, 120);
    assert.equal(image.height, 80);
    assert.equal(image.alt, made.names[n]);
  });
}

// The gallery block holds nothing but the thumbnails, their links and the row breaks.
async function galleryElements(page) {
  return page.$$eval('h1 ~ div, body > div:nth-of-type(2) *', (all) =>
    [...new Set(all.filter((e) => e.closest('body > div:nth-of-type(2)')).map((e) => e.tagName))].sort());
}

test('the integrity digests in the page match the scripts served', async () => {
  const html = readFileSync(made.pages.popup, 'utf8');
  for (const [path, file] of Object.entries(cdnFiles)) {
    if (!file.endsWith('.js')) continue;
    const digest = 'sha512-' + createHash('sha512').update(readFileSync(file)).digest('base64');
    assert.ok(html.includes(`src="https://cdnjs.cloudflare.com${path}" integrity="${digest}" crossorigin="anonymous"`),
      `no integrity ${digest} for ${path}`);
  }
});

test('Popup: thumbnails load and the lightbox opens and moves on', async () => {
  const { context, page, problems } = await open('popup');
  await checkThumbnails(page);
  assert.deepEqual(await galleryElements(page), ['A', 'BR', 'IMG']);
  assert.equal(await page.evaluate(() => typeof window.jQuery?.fn?.magnificPopup), 'function');

  const links = await page.$$eval('.popup-gallery a', (all) => all.map((a) => a.href));
  await page.click('.popup-gallery a >> nth=0');
  await page.waitForSelector('.mfp-content img.mfp-img');
  assert.equal(await page.$eval('img.mfp-img', (i) => i.src), links[0]);
  await page.click('.mfp-arrow-right');
  await page.waitForFunction((next) => document.querySelector('img.mfp-img')?.src === next, links[1]);
  assert.ok(await page.$eval('img.mfp-img', (i) => i.complete && i.naturalWidth > 0));
  assert.deepEqual(problems, []);
  await context.close();
});

// Opened from disk with every request outside the page's folder refused: the lightbox's files beside the page
// are all it needs.
test('Scripts beside the page: the lightbox works with nothing from outside the page folder', async () => {
  const context = await browser.newContext();
  const folder = pathToFileURL(dirname(made.pages.offline)).href + '/';
  const requested = [];
  const refused = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(folder)) return route.continue();
    refused.push(url);
    return route.abort();
  });
  const page = await context.newPage();
  page.on('request', (r) => requested.push(r.url()));
  const problems = [];
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  await page.goto(pathToFileURL(made.pages.offline).href, { waitUntil: 'load' });
  assert.equal(await page.evaluate(() => typeof window.jQuery?.fn?.magnificPopup), 'function');

  const links = await page.$$eval('.popup-gallery a', (all) => all.map((a) => a.href));
  assert.equal(links.length, 3);
  await page.click('.popup-gallery a >> nth=0');
  await page.waitForSelector('.mfp-content img.mfp-img');
  assert.equal(await page.$eval('img.mfp-img', (i) => i.src), links[0]);
  // The style sheet from beside the page lays the lightbox out.
  assert.equal(await page.$eval('.mfp-bg', (e) => getComputedStyle(e).position), 'fixed');
  await page.click('.mfp-arrow-right');
  await page.waitForFunction((next) => document.querySelector('img.mfp-img')?.src === next, links[1]);
  await page.keyboard.press('Escape');
  await page.waitForSelector('.mfp-wrap', { state: 'detached' });

  assert.deepEqual(refused, []);
  assert.ok(requested.length >= 6, requested.join('\n'));
  for (const url of requested) assert.ok(url.startsWith(folder), `requested ${url}`);
  assert.deepEqual(problems, []);
  await context.close();
});

test('New Tab: a click opens the image in a new page', async () => {
  const { context, page, problems } = await open('newtab');
  await checkThumbnails(page);
  assert.deepEqual(await galleryElements(page), ['A', 'BR', 'IMG']);
  const href = await page.$eval('a >> nth=4', (a) => a.href);
  const [opened] = await Promise.all([context.waitForEvent('page'), page.click('a >> nth=4')]);
  await opened.waitForLoadState();
  assert.equal(opened.url(), href);
  assert.equal(page.url(), pathToFileURL(made.pages.newtab).href);
  assert.deepEqual(problems, []);
  await context.close();
});

test('Same Tab: a click shows the image in the same page', async () => {
  const { context, page, problems } = await open('sametab');
  await checkThumbnails(page);
  const href = await page.$eval('a >> nth=1', (a) => a.href);
  await Promise.all([page.waitForURL(href), page.click('a >> nth=1')]);
  assert.equal(context.pages().length, 1);
  assert.deepEqual(problems, []);
  await context.close();
});

test('No Link: thumbnails only, no links, no scripts fetched', async () => {
  const before = served.length;
  const { context, page, problems } = await open('nolink');
  await checkThumbnails(page);
  assert.equal(await page.$$eval('a', (all) => all.length), 0);
  assert.deepEqual(await galleryElements(page), ['BR', 'IMG']);
  assert.equal(served.length, before);
  assert.deepEqual(problems, []);
  await context.close();
});

test('Thumbnails: each shows decoded at its own size, the TIFF among them; links open the originals', async () => {
  const { context, page, problems } = await open('thumbnails');
  // Lazy images load as they come into view: the page is scrolled through first.
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await page.waitForFunction(() => [...document.images].every((i) => i.complete));
  const images = await page.$$eval('.popup-gallery img', (all) => all.map((i) => ({
    src: i.getAttribute('src'), href: i.closest('a').getAttribute('href'), loading: i.loading, decoding: i.decoding,
    natural: [i.naturalWidth, i.naturalHeight], shown: [i.clientWidth, i.clientHeight],
  })));
  const originals = ['turned.jpg', 'wide.png', 'clear.png', 'scan.tif', 'anim.gif'];
  const sizes = [[192, 256], [256, 85], [100, 50], [256, 192], [16, 16]];
  const extensions = ['jpg', 'jpg', 'png', 'jpg', 'jpg'];
  assert.equal(images.length, originals.length);
  images.forEach((image, n) => {
    assert.match(image.src, new RegExp(`^\\./with%20thumbnails%20%231:a-thumbs/[0-9a-f]{32}\\.${extensions[n]}$`));
    assert.equal(image.href, `../photos/${originals[n]}`);
    assert.deepEqual(image.natural, sizes[n], `${originals[n]} decoded at ${image.natural}`);
    assert.deepEqual(image.shown, [100, 100]);
    assert.equal(image.loading, 'lazy');
    assert.equal(image.decoding, 'async');
  });

  // The lightbox shows the original, upright as the thumbnail is.
  await page.click('.popup-gallery a >> nth=0');
  await page.waitForSelector('.mfp-content img.mfp-img');
  await page.waitForFunction(() => document.querySelector('img.mfp-img')?.naturalWidth > 0);
  assert.deepEqual(await page.$eval('img.mfp-img', (i) => [i.src.split('/').pop(), i.naturalWidth, i.naturalHeight]),
    ['turned.jpg', 900, 1200]);
  assert.deepEqual(problems, []);
  await context.close();
});

// Served over HTTP by a server that says `text/html` and no character set, as common web servers do by default:
// the page itself must tell the browser it is UTF-8.
test('A page served without a character set shows its names as they are', async () => {
  const folder = dirname(made.pages.served);
  const types = { '.html': 'text/html', '.jpg': 'image/jpeg' };
  const plain = createHttpServer((req, res) => {
    const path = join(folder, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!path.startsWith(folder + '/')) {
      res.writeHead(404).end();
      return;
    }
    try {
      const body = readFileSync(path);
      res.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    const response = await page.goto(`http://127.0.0.1:${plain.address().port}/index.html`, { waitUntil: 'load' });
    assert.equal(response.headers()['content-type'], 'text/html');
    assert.equal(await page.$eval('h1', (h) => h.textContent), 'Çiçekler');
    assert.equal(await page.$eval('img', (i) => i.alt), 'Çiçek');
    assert.equal(await page.evaluate(() => document.characterSet), 'UTF-8');
    // The address holds the name escaped, so the image loads whatever the page is read as.
    await page.waitForFunction(() => document.images[0].complete);
    assert.ok(await page.$eval('img', (i) => i.naturalWidth > 0));
  } finally {
    await context.close();
    plain.close();
  }
});
