// The page of `zqrp designer`: edits a document layout, its style layout and a request, and
// redraws the receipt through the designer's HTTP API (/api/state, /api/render, /api/save).
"use strict";

(function () {
  // How long the page waits after the last change before it asks for a new picture.
  const RENDER_DELAY_MS = 250;

  const EXPORTS = {
    Receipt: "PRINTFR",
    NFReceipt: "PRINTNFR",
    XReport: "PRINTXR",
    ZReport: "PRINTZR",
  };
  const DEFAULT_FILE_NAMES = { layout: "DocumentLayout.xml", style: "StyleLayout.xml" };

  // The token is written into the page by the server; the address carries it too.
  const token = (function () {
    const meta = document.querySelector('meta[name="designer-token"]');
    const written = meta ? meta.getAttribute("content") : "";
    if (written && written.indexOf("{{") < 0) return written;
    return new URLSearchParams(window.location.search).get("token") || "";
  })();

  const $ = (id) => document.getElementById(id);

  function apiUrl(path) {
    return path + "?token=" + encodeURIComponent(token);
  }

  // A textarea with a gutter of line numbers beside it. The gutter holds one element per line
  // and follows the textarea's vertical scroll; lines with a problem are marked in it.
  class Editor {
    constructor(textarea) {
      this.textarea = textarea;
      this.gutter = textarea.parentElement.querySelector(".gutter");
      this.numbers = document.createElement("div");
      this.numbers.className = "gutter-numbers";
      this.gutter.appendChild(this.numbers);
      this.lineCount = 0;
      this.marks = new Map(); // line number → messages
      textarea.addEventListener("input", () => this.refresh());
      textarea.addEventListener("scroll", () => this.syncScroll());
      this.refresh();
    }

    get value() {
      return this.textarea.value;
    }

    set value(text) {
      this.textarea.value = text;
      this.textarea.scrollTop = 0;
      this.textarea.scrollLeft = 0;
      this.refresh();
    }

    // Keeps one number per line of the text, adding or removing only the difference.
    refresh() {
      let count = 1;
      const text = this.textarea.value;
      for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) count++;
      while (this.lineCount < count) {
        const number = document.createElement("div");
        this.lineCount++;
        number.textContent = String(this.lineCount);
        this.applyMark(number, this.lineCount);
        this.numbers.appendChild(number);
      }
      while (this.lineCount > count) {
        this.numbers.removeChild(this.numbers.lastChild);
        this.lineCount--;
      }
      this.syncScroll();
    }

    syncScroll() {
      this.gutter.scrollTop = this.textarea.scrollTop;
    }

    applyMark(element, line) {
      const messages = this.marks.get(line);
      element.classList.toggle("error", Boolean(messages));
      if (messages) element.title = messages.join("\n");
      else element.removeAttribute("title");
    }

    // Marks the lines of the problems given (line 0: unknown, not marked).
    mark(problems) {
      const previous = this.marks;
      this.marks = new Map();
      for (const problem of problems) {
        if (!(problem.line > 0)) continue;
        const list = this.marks.get(problem.line) || [];
        list.push(problem.message);
        this.marks.set(problem.line, list);
      }
      for (const line of new Set([...previous.keys(), ...this.marks.keys()])) {
        const element = this.numbers.children[line - 1];
        if (element) this.applyMark(element, line);
      }
    }

    // Puts the caret at a line and column (1-based) and scrolls it into view.
    goTo(line, column) {
      const text = this.textarea.value;
      let offset = 0;
      for (let current = 1; current < line; current++) {
        const next = text.indexOf("\n", offset);
        if (next < 0) break;
        offset = next + 1;
      }
      const lineEnd = text.indexOf("\n", offset);
      const length = (lineEnd < 0 ? text.length : lineEnd) - offset;
      offset += Math.min(Math.max(column - 1, 0), length);
      this.textarea.focus();
      this.textarea.setSelectionRange(offset, offset);
      const lineHeight = parseFloat(getComputedStyle(this.textarea).lineHeight) || 20;
      this.textarea.scrollTop = Math.max(0, (line - 1) * lineHeight - this.textarea.clientHeight / 3);
      this.syncScroll();
    }
  }

  const editors = {
    layout: new Editor($("layout-editor")),
    style: new Editor($("style-editor")),
    request: new Editor($("request-editor")),
  };

  const ui = {
    status: $("status"),
    lineLength: $("line-length"),
    codePage: $("code-page"),
    requestSelect: $("request-select"),
    exportSelect: $("export-select"),
    requestFile: $("request-file"),
    save: $("save-button"),
    download: $("download-button"),
    fileName: $("file-name"),
    problems: $("problems"),
    problemCount: $("problem-count"),
    pictures: $("pictures"),
    pageImage: $("page-image"),
    escposImage: $("escpos-image"),
    escposText: $("escpos-text"),
    tabs: Array.from(document.querySelectorAll(".tab")),
  };

  const state = {
    layouts: { layout: null, style: null }, // the layouts of /api/state
    saved: { layout: "", style: "" }, // the text last read from or written to each file
    active: "layout",
    requests: [], // {key, label, export, text}
    request: null, // the entry shown in the request editor
    renderSequence: 0, // the number of the newest render request sent
    renderTimer: 0,
    hasPicture: false,
  };

  function setStatus(text, kind) {
    ui.status.textContent = text;
    ui.status.className = "status" + (kind ? " " + kind : "");
  }

  // ---- Tabs, saving and downloading --------------------------------------------------------

  function selectTab(name) {
    state.active = name;
    for (const tab of ui.tabs) {
      const selected = tab.dataset.layout === name;
      tab.setAttribute("aria-selected", String(selected));
      tab.tabIndex = selected ? 0 : -1;
      $(tab.getAttribute("aria-controls")).hidden = !selected;
    }
    updateFileBar();
  }

  function updateFileBar() {
    const layout = state.layouts[state.active];
    const savable = Boolean(layout && layout.savable);
    ui.save.disabled = !savable;
    ui.save.title = savable
      ? "Write the file (" + layout.path + "); the previous version is kept as .bak"
      : "A built-in layout cannot be saved: use Download";
    ui.fileName.textContent = layout ? (layout.path || layout.name + " (built-in)") : "";
    ui.fileName.title = ui.fileName.textContent;
    for (const tab of ui.tabs) {
      const name = tab.dataset.layout;
      tab.classList.toggle("modified", state.layouts[name] !== null &&
        editors[name].value !== state.saved[name]);
    }
  }

  async function save() {
    const name = state.active;
    const layout = state.layouts[name];
    if (!layout || !layout.savable) return;
    const text = editors[name].value;
    const body = new URLSearchParams({ file: layout.path, text: text });
    ui.save.disabled = true;
    try {
      const response = await fetch(apiUrl("/api/save"), { method: "POST", body: body });
      const answer = await readAnswer(response);
      if (answer.ok) {
        state.saved[name] = text;
        setStatus(answer.message || "Saved " + layout.path, "good");
      } else {
        setStatus(answer.message || "The file was not saved", "bad");
      }
    } catch (error) {
      setStatus("The file was not saved: " + error.message, "bad");
    } finally {
      updateFileBar();
    }
  }

  // The JSON of an answer, or {ok:false, message} with the text of one that is not JSON.
  async function readAnswer(response) {
    const text = await response.text();
    try {
      return JSON.parse(text);
    } catch (error) {
      return { ok: false, message: text.trim() || "HTTP " + response.status };
    }
  }

  function download() {
    const name = state.active;
    const layout = state.layouts[name];
    const fileName = (layout && layout.name) || DEFAULT_FILE_NAMES[name];
    const blob = new Blob([editors[name].value], { type: "application/xml" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    setStatus("Downloaded " + fileName);
  }

  // ---- Requests ----------------------------------------------------------------------------

  // The export of a request from its document: the element Receipt, NFReceipt, XReport or
  // ZReport, the root itself or, as requests are written, a child of the root
  // (<ReceiptPrinterManager><Receipt>…). A Method element naming one of the four wins, as it
  // does for the driver. Null when the request names none of them.
  function guessExport(text) {
    const exports = Object.values(EXPORTS);
    const parsed = new DOMParser().parseFromString(text, "application/xml");
    const root = parsed.documentElement;
    if (root && !parsed.getElementsByTagName("parsererror").length) {
      const method = Array.from(root.children).find((child) => child.localName === "Method");
      const named = method ? method.textContent.trim().toUpperCase() : "";
      if (exports.includes(named)) return named;
      for (const element of [root, ...root.children]) {
        if (Object.prototype.hasOwnProperty.call(EXPORTS, element.localName)) {
          return EXPORTS[element.localName];
        }
      }
      return null;
    }
    // Text that is not well-formed XML: the first start tag of the four names.
    const match = /<\s*(Receipt|NFReceipt|XReport|ZReport)[\s/>]/.exec(text);
    return match ? EXPORTS[match[1]] : null;
  }

  function addRequestOption(entry) {
    const option = document.createElement("option");
    option.value = entry.key;
    option.textContent = entry.label;
    ui.requestSelect.appendChild(option);
    state.requests.push(entry);
  }

  // Shows a request, keeping the edits made to the one shown before.
  function showRequest(key) {
    if (state.request) state.request.text = editors.request.value;
    const entry = state.requests.find((candidate) => candidate.key === key);
    if (!entry) return;
    state.request = entry;
    ui.requestSelect.value = key;
    ui.exportSelect.value = entry.export;
    editors.request.value = entry.text;
  }

  function loadRequestFile(file) {
    const reader = new FileReader();
    reader.onload = () => {
      const text = String(reader.result);
      const guessed = guessExport(text);
      const key = "file:" + file.name;
      const existing = state.requests.find((candidate) => candidate.key === key);
      const exportName = guessed || ui.exportSelect.value;
      // The edits of the request shown are kept, except when the file read again is that one.
      if (state.request) state.request.text = editors.request.value;
      state.request = null;
      if (existing) {
        existing.text = text;
        existing.export = exportName;
      } else {
        addRequestOption({ key: key, label: file.name + " (file)", export: exportName, text: text });
      }
      showRequest(key);
      setStatus("Loaded " + file.name + (guessed ? " as " + guessed
        : ": its export could not be told from its document element; " + exportName + " kept"));
      scheduleRender(0);
    };
    reader.onerror = () => setStatus("Could not read " + file.name, "bad");
    reader.readAsText(file);
  }

  // ---- Rendering ---------------------------------------------------------------------------

  function scheduleRender(delay) {
    clearTimeout(state.renderTimer);
    state.renderTimer = setTimeout(render, delay === undefined ? RENDER_DELAY_MS : delay);
  }

  async function render() {
    const sequence = ++state.renderSequence;
    const body = new URLSearchParams({
      layout: editors.layout.value,
      style: editors.style.value,
      request: editors.request.value,
      export: ui.exportSelect.value,
      lineLength: ui.lineLength.value,
      codePage: ui.codePage.value,
    });
    ui.status.classList.add("busy");
    let answer;
    try {
      const response = await fetch(apiUrl("/api/render"), { method: "POST", body: body });
      if (!response.ok) {
        const reason = (await response.text()).trim();
        if (sequence === state.renderSequence) {
          setStatus("The designer refused to draw: " + (reason || "HTTP " + response.status), "bad");
        }
        return;
      }
      answer = await response.json();
    } catch (error) {
      if (sequence === state.renderSequence) {
        setStatus("Cannot reach the designer (is zqrp designer still running?): " +
          error.message, "bad");
      }
      return;
    }
    // An answer to an older request arrived after a newer one was sent: it is not shown.
    if (sequence !== state.renderSequence) return;
    applyRender(answer);
  }

  function applyRender(answer) {
    const problems = Array.isArray(answer.problems) ? answer.problems : [];
    showProblems(problems);
    if (answer.ok) {
      ui.pageImage.src = "data:image/png;base64," + answer.page;
      const escpos = answer.escpos || {};
      ui.escposImage.src = "data:image/png;base64," + (escpos.png || "");
      ui.escposText.textContent = escpos.text || "";
      state.hasPicture = true;
      ui.pictures.classList.remove("outdated");
      const chosen = Number(ui.lineLength.value);
      let text = "Up to date · " + answer.lineLength + " characters a line";
      if (answer.lineLength && chosen && answer.lineLength !== chosen) {
        text += " (the layout's LineLength)";
      }
      setStatus(text, "good");
    } else {
      ui.pictures.classList.toggle("outdated", state.hasPicture);
      const count = problems.length === 1 ? "1 problem" : problems.length + " problems";
      setStatus(count + ": " + (state.hasPicture
        ? "the picture is the last good one"
        : "no picture yet"), "bad");
    }
  }

  function problemText(problem) {
    return problem.source + ":" + problem.line + ":" + problem.column + ": " + problem.message;
  }

  function showProblems(problems) {
    ui.problems.replaceChildren();
    for (const problem of problems) {
      const item = document.createElement("li");
      item.className = "problem";
      item.dataset.source = problem.source;
      item.textContent = problemText(problem);
      if (editors[problem.source] && problem.line > 0) {
        item.tabIndex = 0;
        item.title = "Go to the line";
        const go = () => {
          if (problem.source !== "request") selectTab(problem.source);
          editors[problem.source].goTo(problem.line, problem.column);
        };
        item.addEventListener("click", go);
        item.addEventListener("keydown", (event) => {
          if (event.key === "Enter") go();
        });
      }
      ui.problems.appendChild(item);
    }
    ui.problemCount.textContent = String(problems.length);
    ui.problemCount.classList.toggle("bad", problems.length > 0);
    for (const name of Object.keys(editors)) {
      editors[name].mark(problems.filter((problem) => problem.source === name));
    }
  }

  // ---- Start -------------------------------------------------------------------------------

  function fillSelect(select, items, selected) {
    select.replaceChildren();
    for (const item of items) {
      const option = document.createElement("option");
      option.value = item.value;
      option.textContent = item.label;
      select.appendChild(option);
    }
    if (selected !== undefined) select.value = String(selected);
  }

  async function start() {
    let designer;
    try {
      const response = await fetch(apiUrl("/api/state"));
      designer = await readAnswer(response);
      if (!response.ok) throw new Error(designer.message);
    } catch (error) {
      setStatus("Cannot load the designer's state: " + error.message, "bad");
      return;
    }

    state.layouts.layout = designer.layout;
    state.layouts.style = designer.style;
    for (const name of ["layout", "style"]) {
      state.saved[name] = designer[name].text;
      editors[name].value = designer[name].text;
    }

    fillSelect(ui.lineLength,
      (designer.lineLengths || []).map((n) => ({ value: n, label: n + " characters" })),
      designer.lineLength);
    fillSelect(ui.codePage,
      (designer.codePages || []).map((page) => ({ value: page.id, label: page.label })));

    if (designer.request) {
      addRequestOption({
        key: "request",
        label: designer.request.name + " (file)",
        export: designer.request.export,
        text: designer.request.text,
      });
    }
    for (const sample of designer.samples || []) {
      addRequestOption({
        key: "sample:" + sample.id,
        label: sample.label,
        export: sample.export,
        text: sample.text,
      });
    }
    if (state.requests.length) showRequest(state.requests[0].key);

    selectTab("layout");
    setStatus("Drawing…");
    scheduleRender(0);
  }

  // ---- Events ------------------------------------------------------------------------------

  for (const name of ["layout", "style"]) {
    editors[name].textarea.addEventListener("input", () => {
      updateFileBar();
      scheduleRender();
    });
  }
  editors.request.textarea.addEventListener("input", () => scheduleRender());
  ui.lineLength.addEventListener("change", () => scheduleRender());
  ui.codePage.addEventListener("change", () => scheduleRender());
  ui.exportSelect.addEventListener("change", () => {
    if (state.request) state.request.export = ui.exportSelect.value;
    scheduleRender();
  });
  ui.requestSelect.addEventListener("change", () => {
    showRequest(ui.requestSelect.value);
    scheduleRender();
  });
  ui.requestFile.addEventListener("change", () => {
    const file = ui.requestFile.files[0];
    if (file) loadRequestFile(file);
    ui.requestFile.value = ""; // the same file can be loaded again
  });

  for (const tab of ui.tabs) {
    tab.addEventListener("click", () => selectTab(tab.dataset.layout));
    tab.addEventListener("keydown", (event) => {
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      const next = ui.tabs[(ui.tabs.indexOf(tab) + 1) % ui.tabs.length];
      selectTab(next.dataset.layout);
      next.focus();
    });
  }
  for (const picture of [ui.pageImage, ui.escposImage]) {
    picture.addEventListener("click", () => picture.classList.toggle("actual-size"));
  }
  ui.save.addEventListener("click", save);
  ui.download.addEventListener("click", download);

  document.addEventListener("keydown", (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "s") {
      event.preventDefault();
      if (!ui.save.disabled) save();
    }
  });
  window.addEventListener("beforeunload", (event) => {
    const unsaved = ["layout", "style"].some((name) =>
      state.layouts[name] && state.layouts[name].savable &&
      editors[name].value !== state.saved[name]);
    if (unsaved) {
      event.preventDefault();
      event.returnValue = "";
    }
  });

  start();
})();
