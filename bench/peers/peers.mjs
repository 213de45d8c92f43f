// The 30-line receipt of the library's benchmarks (bench/BenchSupport.h) through two open-source
// ESC/POS encoders, receiptline and ReceiptPrinterEncoder, timed from the receipt's data to the
// printer's bytes, as BM_PrintFRParseAndRender times the library from the request to its bytes.
// Run by bench/peers/run.sh from the build folder where it installed the packages; prints one
// JSON object: Node's version and, for each encoder, its version, the median time a receipt in
// microseconds and the size of its bytes. Each encoder's bytes are left beside the script
// (NAME.bin).
//
// The data are the request's: the store's header, 27 sales (code, description, quantity, price,
// amount, VAT code), a line discount, a subtotal, a discount on the subtotal, the VAT summary,
// three payments (card, cash, change) and a trailer. Each receipt is laid out as the library's
// built-in layout prints its sales document at 48 columns: the store's name in bold double
// height, the address, the title, a line per sale and per discount with its amount at the right,
// the subtotal, the total in bold double height (summed from the lines, as the library sums it),
// the payments, the date, the number, the till and the trailer, centred where the library
// centres them, then a cut. The quantities and VAT codes are read but, as in the library's
// sales document for sales of one piece, not printed; nor is the VAT summary.
import { writeFileSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import receiptline from 'receiptline';
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';

const require = createRequire(import.meta.url);

const receipt = {
  store: ['BOTTEGA DEL CAFFE', 'Via Roma 1 - Milano'],
  title: 'DOCUMENTO DI VENDITA',
  storeCode: '0042',
  till: '01',
  number: 128,
  dateTime: '2025-03-07T10:15:00',
  lines: [],
  taxes: [
    { code: '2200', rate: 22, taxable: 28.75, tax: 6.33, total: 35.08 },
    { code: '1000', rate: 10, taxable: 15.38, tax: 1.54, total: 16.92 },
  ],
  payments: [
    { type: 'CreditCard', description: 'Carta', amount: 20 },
    { type: 'Cash', description: 'Contanti', amount: 40 },
    { type: 'Change', description: 'Resto', amount: 8 },
  ],
  trailer: 'GRAZIE',
};
for (let i = 0; i < 27; ++i) {
  receipt.lines.push({
    kind: 'sale',
    code: `80012345678${i % 10}`,
    description: `ARTICOLO DI PROVA ${i}`,
    quantity: 1,
    price: 1.99,
    amount: 1.99,
    taxCode: i % 3 ? '2200' : '1000',
  });
}
receipt.lines.push({ kind: 'discount', description: 'Sconto fedelta', amount: 0.5 });
receipt.lines.push({ kind: 'subtotal', description: 'Subtotale' });
receipt.lines.push({ kind: 'subtotalDiscount', description: 'Sconto cassa', amount: 1.23 });

// The printed lines of a receipt, amounts in cents so that the sums are exact: [text, amount]
// rows for the body, and the footer's centred texts.
function layOut(aReceipt) {
  const rows = [];
  let cents = 0;
  for (const line of aReceipt.lines) {
    if (line.kind === 'sale') {
      cents += Math.round(line.amount * 100);
      rows.push([line.description, money(Math.round(line.amount * 100))]);
    } else if (line.kind === 'subtotal') {
      rows.push([line.description, money(cents)]);
    } else {
      cents -= Math.round(line.amount * 100);
      rows.push([line.description, money(-Math.round(line.amount * 100))]);
    }
  }
  const payments = aReceipt.payments.map((p) => [p.description, money(Math.round(p.amount * 100))]);
  const [date, time] = aReceipt.dateTime.split('T');
  const [year, month, day] = date.split('-');
  const footer = [
    `${day}-${month}-${year} ${time.slice(0, 5)}`,
    `Documento N: 0000-${String(aReceipt.number).padStart(4, '0')}`,
    `Cassa: ${aReceipt.till}`,
  ];
  return { rows, total: money(cents), payments, footer };
}

function money(aCents) {
  const sign = aCents < 0 ? '-' : '';
  const abs = Math.abs(aCents);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

// receiptline: a ReceiptLine document (its markdown) transformed to ESC/POS commands. Its
// special characters are escaped in the texts, as a POS application must.
function escapeReceiptLine(aText) {
  return aText.replace(/[\\|{}~_"`^]/g, (c) => `\\${c}`);
}

function encodeReceiptLine(aReceipt) {
  const laid = layOut(aReceipt);
  let doc = `^^"${escapeReceiptLine(aReceipt.store[0])}"\n`;
  for (const line of aReceipt.store.slice(1)) doc += `${escapeReceiptLine(line)}\n`;
  doc += `\n"${escapeReceiptLine(aReceipt.title)}"\n{width:*,12}\n`;
  for (const [text, amount] of laid.rows) doc += `${escapeReceiptLine(text)} | ${amount}\n`;
  doc += `^^"TOTALE COMPLESSIVO" | ^^"${laid.total}"\n`;
  for (const [text, amount] of laid.payments) doc += `${escapeReceiptLine(text)} | ${amount}\n`;
  doc += '{width:*}\n\n';
  for (const line of laid.footer) doc += `${escapeReceiptLine(line)}\n`;
  doc += `\n\n${escapeReceiptLine(aReceipt.trailer)}\n=\n`;
  return receiptline.transform(doc, { cpl: 48, encoding: 'cp858', command: 'escpos' });
}

// ReceiptPrinterEncoder: the same lines through its calls, the body as a table of two columns.
// The code page is named: left to 'auto', the encoder picks one for each text, at twice the cost.
function encodeReceiptPrinterEncoder(aReceipt) {
  const laid = layOut(aReceipt);
  const encoder = new ReceiptPrinterEncoder({
    language: 'esc-pos',
    columns: 48,
    codepageMapping: 'epson',
  });
  encoder.initialize().codepage('cp858').align('center');
  encoder.bold(true).size(1, 2).line(aReceipt.store[0]).size(1, 1).bold(false);
  for (const line of aReceipt.store.slice(1)) encoder.line(line);
  encoder.newline().bold(true).line(aReceipt.title).bold(false).align('left');
  const columns = [
    { width: 36, align: 'left' },
    { width: 12, align: 'right' },
  ];
  const big = (aText) => (e) => e.bold(true).size(1, 2).text(aText).size(1, 1).bold(false);
  encoder.table(columns, [
    ...laid.rows,
    [big('TOTALE COMPLESSIVO'), big(laid.total)],
    ...laid.payments,
  ]);
  encoder.newline().align('center');
  for (const line of laid.footer) encoder.line(line);
  encoder.newline(2).line(aReceipt.trailer).cut();
  return encoder.encode();
}

function median(aValues) {
  const sorted = [...aValues].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// A second of warm-up (the compiler has then optimised the encoder's paths), then 15 batches of
// about 100 ms: the median time a receipt of the batches, in microseconds.
let sink = 0;
function timeReceipts(aEncode) {
  const warmEnd = performance.now() + 1000;
  let warm = 0;
  while (performance.now() < warmEnd) {
    sink += aEncode(receipt).length;
    ++warm;
  }
  const batch = Math.max(1, Math.round(warm / 10));
  const samples = [];
  for (let b = 0; b < 15; ++b) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < batch; ++i) sink += aEncode(receipt).length;
    samples.push(Number(process.hrtime.bigint() - start) / batch / 1000);
  }
  return median(samples);
}

function version(aPackage) {
  const main = require.resolve(aPackage);
  const root = main.slice(0, main.lastIndexOf(`node_modules/${aPackage}/`));
  const manifest = `${root}node_modules/${aPackage}/package.json`;
  return JSON.parse(readFileSync(manifest, 'utf8')).version;
}

const encoders = {
  receiptline: { package: 'receiptline', encode: encodeReceiptLine },
  ReceiptPrinterEncoder: {
    package: '@point-of-sale/receipt-printer-encoder',
    encode: encodeReceiptPrinterEncoder,
  },
};
const results = {};
for (const [name, { package: pkg, encode }] of Object.entries(encoders)) {
  // receiptline answers a string of byte values, ReceiptPrinterEncoder an array of bytes.
  const first = encode(receipt);
  const bytes = typeof first === 'string' ? Buffer.from(first, 'latin1') : Buffer.from(first);
  writeFileSync(new URL(`${name}.bin`, import.meta.url), bytes);
  results[name] = { version: version(pkg), us: timeReceipts(encode), bytes: bytes.length };
}
if (sink === 0) throw new Error('no bytes');
console.log(JSON.stringify({ node: process.version, encoders: results }));
